#pragma once

#include "ui/model/SettingsRefusal.h"

#include <optional>
#include <string>

class CConfiguration;

// The controls of "Recording Settings" as the operator leaves them.
struct RecordingDialogFields {
    std::string fileName;
    bool vantoraFormat = true; // "Vantora", else "WinPCap" (libpcap)
    std::string fileSize;      // megabytes, 0 = the writer's maximum
    std::string fileCount;     // files before recycling, 0 = no limit
    std::string bufferSize;    // kilobytes (the box is hidden)
    bool autoReplay = false;   // "Automatically Reload Recorded File When Complete"
    bool operator==(const RecordingDialogFields&) const = default;
};

// What the dialog shows when it opens.
struct RecordingDialogView {
    RecordingDialogFields fields;
    bool noteShown = false;   // the Record Only note
    bool reloadShown = false; // the reload check box
    bool operator==(const RecordingDialogView&) const = default;
};

// "Recording Settings" without its controls: what it shows for the options and the capture
// mode, the file name's extension following the format, the checks and the stores into the
// recording options that the recording writer takes when the run starts. Every box is checked
// before anything is stored, so a refusal or Cancel leaves the options as they were.
class CRecordingDialogModel {
public:
    enum Control : int {
        kFileName = 1147,
        kBrowse = 1033,
        kVantora = 1149,
        kWinPcap = 1150,
        kFileSize = 1151,
        kFileCount = 1152,
        kBufferSize = 1164,
        kBufferLabel = 1163,
        kAutoReplay = 1232,
        kNote = 1167,
    };

    static RecordingDialogView Load(const CConfiguration& options, int captureMode);
    // ".Vora" becomes ".pcap" for libpcap, ".pcap" becomes ".Vora" for the native format: every
    // occurrence, case-sensitive.
    static std::string NameForFormat(const std::string& fileName, bool vantoraFormat);
    // The reload check box: in Record Only mode, while the count reads exactly "1".
    static bool ShowsReload(int captureMode, const std::string& fileCount);
    // The first empty box, in the dialog's order.
    static std::optional<SettingsRefusal> Check(const RecordingDialogFields& fields);
    // The question before an existing file is written over; empty when the file does not exist.
    static std::string OverwriteQuestion(const std::string& fileName);
    static void Store(const RecordingDialogFields& fields, CConfiguration& options);
};
