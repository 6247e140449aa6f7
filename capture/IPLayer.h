#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CAPOList;
class CClock_Time;
class CQueued_Object;
struct PacketDetailArgs;

// The IPv4 text for a datagram that claims more bytes than the frame carries.
inline constexpr const char* kIpLengthBeyondDataText =
    "The IP Datagram Total Length Value Is Greater Than The Data Received.\nThis Datagram May Be "
    "Corrupt.\nNo Information Will Be Extracted From This Datagram.";

// Runs one captured frame through the IPv4 layer: finds the datagram behind Ethernet II, VLAN
// tags (802.1Q, 802.1ad) or bare IPv4 framing, checks its header, finds or creates its flow in
// `flows`, stores the frame as the flow's "IP Data" row, hands the datagram to the ICMP, TCP or UDP
// layer and disposes of the flow by the layer's result. `wireLength` is the frame's length on the
// wire (0 when unknown): a frame captured shorter than that was cut by the snap length, and its
// datagram is counted as truncated rather than reported as corrupt. Returns the layer's result
// (0 for a frame that reached no layer). Runs on the IP thread only.
short AnalyzeIPFrame(const uint8_t* frame, int length, const CClock_Time& captureTime,
                     int adapterIndex, CAPOList& flows, int wireLength = 0);
// The same for a queued frame whose bytes `frame` holds from their first byte (as the IP thread
// has them): the rows of an untagged Ethernet II frame's datagram keep this buffer instead of a
// copy.
short AnalyzeIPFrame(const std::shared_ptr<const uint8_t[]>& frame, int length,
                     const CClock_Time& captureTime, int adapterIndex, CAPOList& flows);
// The same for a frame off the IP queue, tagged with its source: a plain frame whose headers
// the look-ahead read (LookAheadIPFrame) is taken on from those facts without reading its
// headers again.
short AnalyzeIPFrame(const CQueued_Object& frame, CAPOList& flows);
// The work the IP layer does on a frame ahead of the IP thread, from the frame's bytes alone:
// the facts of a plain frame's headers (CQueuedHeaderFacts) and where the flow list keeps its
// flow (the frame's flow hint).
void LookAheadIPFrame(CQueued_Object& frame);

// Starts reading the slot where `flows` keeps the flow of the frame's datagram, for a frame that
// AnalyzeIPFrame takes next: the IP thread calls it one frame ahead, so the look-up finds its
// slot in the cache. Reads only bytes the frame has; a frame without an IPv4 header is left alone.
void PrefetchIPFrameFlow(const uint8_t* frame, int length, const CAPOList& flows);
// The hash of the flow key PrefetchIPFrameFlow would fetch for, worked out by another thread
// ahead of the IP thread (FrameLookAhead.h); false for a frame it would leave alone. Reads
// nothing but the frame's bytes.
bool FindIPFrameFlowHash(const uint8_t* frame, int length, size_t& hash);

// The payload that the UDP layer would hand on for the frame, as AnalyzeIPFrame reads a queued
// frame: only for a whole datagram (no fragment, nothing cut off) whose IPv4 and UDP headers pass
// the layers' checks; empty for any other frame. Reads nothing but the frame's bytes, so any
// thread may ask (the work done on a frame before the IP thread takes it).
std::span<const uint8_t> FindUdpPayload(const uint8_t* frame, int length);
// The same for a frame off a queue, from the facts of its headers when the look-ahead found
// them (LookAheadIPFrame runs first).
std::span<const uint8_t> FindUdpPayload(const CQueued_Object& frame);

// Frames whose datagram carries a tunnel the layers do not look into: GRE (IP protocol 47),
// ERSPAN (GRE of protocol type 0x88BE or 0x22EB) and VXLAN (UDP to port 4789). Their outer
// datagram is counted by kind, so that the end of a replay or import can say what the analysis
// did not follow. Reset with the layer statistics.
enum class TunnelKind { GRE, ERSPAN, VXLAN };
int64_t TunnelledFrames(TunnelKind kind);
void ResetTunnelledFrames();
// "%lld frames were tunnelled (%s) and not followed", one line for each kind that had frames.
std::vector<std::string> TunnelledFrameLines();
// Logs each of those lines for the capture file `path` at the end of its import.
void LogTunnelledFrames(const std::string& path);

// Appends the text form of an IPv4 header (`bytes` from the header on, `length` of them) after
// the packet detail block when `detail` is given. A row of type 2001 is shown from its 15th byte.
void FormatIPDatagram(const uint8_t* bytes, int length, std::string& out,
                      const PacketDetailArgs* detail = nullptr);
