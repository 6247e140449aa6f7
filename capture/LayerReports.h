#pragma once

#include "core/Queue.h"

#include <cstddef>
#include <string>

class CAPO;
class CClock_Time;
class CPacket;

// The guard texts of the layers and analyzers that receive a packet and a flow.
inline constexpr const char* kNullObjectError =
    "Program Error 16 - A Packet Entered This Layer With A Null Object.\nThe Packet Will Be "
    "Ignored.";
inline constexpr const char* kIncorrectProtocolError =
    "Program Error 18 - A Packet Entered This Layer With An Incorrect Protocol.\nThe Packet Will "
    "Be Ignored.";
inline constexpr const char* kIncorrectTypeError =
    "Program Error 21 - A Packet Entered This Layer With An Incorrect Type.\nThe Packet Will Be "
    "Ignored.";
inline constexpr const char* kNullParametersError =
    "Program Error 24 - A Packet Entered This Layer With A Packet Parameter List Of NULL.\nThe "
    "Packet Will Be Ignored.";

// The entry guards of a layer: a packet and a flow of the layer's IP protocol with a packet
// parameter record. Reports the program error of the first that fails (under `layerCode`) and
// answers false; true when the layer may go on.
bool PassesLayerGuards(int layerCode, const CPacket* packet, const CAPO* flow, int protocol);

// The longest report text handed to the log and the Data Queue; longer reports are cut.
inline constexpr size_t kMaxReportLength = 4095;
// The most reports the Data Queue holds. Nothing in the probe itself reads it (a daemon's feed
// may), so once it is full the oldest report makes room for the newest.
inline constexpr size_t kDataQueueLimit = 1000;

// Logs a program error of the layer `code` at Error level: the banner, the analyzer's name and
// the text.
void ReportProgramError(int code, const char* text);

// The text of a connection event: the capture time raw and as a date, the conversation
// "%s:%05d::%s:%05d" (ports as unsigned 16-bit numbers), the text and an empty line; at most
// kMaxReportLength characters.
std::string FormatConnectionReport(const std::string& sourceAddress, int sourcePort,
                                   const std::string& destAddress, int destPort,
                                   const CClock_Time& captureTime, const char* text);

// A protocol fault of a conversation, logged at Debug level and, in quiet mode, queued on the
// Data Queue with CR LF line ends and a final ESC. The layer code is not part of the text.
void ReportConnectionEvent(int code, const std::string& sourceAddress, int sourcePort,
                           const std::string& destAddress, int destPort,
                           const CClock_Time& captureTime, const char* text);
// The same, counted as a warning.
void ReportConnectionWarning(int code, const std::string& sourceAddress, int sourcePort,
                             const std::string& destAddress, int destPort,
                             const CClock_Time& captureTime, const char* text);

// The quiet-mode queue of connection reports ("Data Queue").
CQueue<std::string>& DataQueue();

// Whether the reports go to the Data Queue: quiet mode by the command line, unless a test or the
// station mode has set it outright (-1 returns to the command line's word).
bool IsQuietReporting();
void SetQuietReportingOverride(int quiet);
