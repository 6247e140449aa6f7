#pragma once

#include "core/Queue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct pcap_pkthdr;
struct ThreadControl;
class CRecordingFile;

// The recording writer: the capture threads hand it every frame of a recording, either into a
// native capture file (buffered; the Packet_Dump thread writes whole buffers) or into a libpcap
// file (written and flushed in the capture thread). One recording at a time, process-wide.
//
// A file grows up to "Recording Maximum File Size" (units of 1,024,000 bytes; 0: no limit) and
// then rolls over into the next numbered name, Name.001.ext up to Name.NNN.ext for a "Recording
// Maximum File Count" of NNN (0: without end), after which number 001 is written again. With a
// count of 1 there is only the one file: reaching the limit ends the recording and keeps it.
// Ending the recording by itself (also on a write error) posts UM_STOP_RECORDING to the frame.

// One buffer of native records on its way to the disk. It holds the file it belongs to, so a
// roll-over never mixes the records of two files; the file closes when its last buffer is gone.
struct CDumpQueueItem {
    std::unique_ptr<uint8_t[]> buffer;
    int length = 0;
    int closeMark = 0; // 1: the last buffer of its file
    std::shared_ptr<CRecordingFile> file;
};

class CDumpQueue : public CQueue<CDumpQueueItem> {
public:
    using CQueue::CQueue;
};

// 1 while a recording file is open.
extern std::atomic<int> DumpFileOpen;
// Set when a file has been opened; cleared when it closes and when the recording stops itself.
extern std::atomic<bool> Recording;
// "Recording Maximum File Size" in bytes; 0: no limit.
extern std::atomic<int64_t> RealRecordingMaximumFilesize;
// "Recording Maximum Chunk Size" in bytes; 0: the recording is not cut into chunks. A file that
// grows past it asks the frame once for the next chunk (UM_CREATE_CHUNK_FILE) and takes frames
// until the frame has opened that; chunks are always numbered files.
extern std::atomic<int64_t> RealRecordingMaximumChunkSize;
// The adapter whose link type the libpcap file takes (set by the first capture thread).
extern std::atomic<int> RecordingAdapterIndex;
// Serialises every call into the writer. The writer's functions take it themselves too, so a
// caller may hold it across several calls.
extern std::recursive_mutex RecordingLock;
// "Packet Dump Queue": native buffers for the Packet_Dump thread.
extern CDumpQueue PacketDumpQueue;

// Prepares a recording (before the capture threads start).
void InitializePacketDriver();
// Ends a recording: the last native records go to the dump queue, bound to their file, which
// the Packet_Dump thread closes after them; a libpcap file is closed at once.
void ShutdownPacketDriver();
// Opens the next recording file; 1 when one is open afterwards.
int Open_Dump_File();
void Close_Dump_File();
// Closes the open file as a chunk (its name into `closed`) and opens the next numbered file
// (`opened`; when it cannot be opened the recording ends by itself). False when no recording
// file was open: nothing is closed or opened then.
bool Next_Chunk_File(std::string& closed, bool& opened);
// Sets the name of the next file.
void Create_New_Filename();
// Takes one frame into the native buffer; 1 when taken. Frames of 1 to 65536 bytes are taken.
int Write_To_Native_Buffer(const pcap_pkthdr* header, const uint8_t* data);
// Writes and flushes one frame into the libpcap file; 1 when the frame was handled.
int WritePcapRecord(const pcap_pkthdr* header, const uint8_t* data);
// The writer thread: writes the buffers of the dump queue until its stop event, then writes
// what still waits. 0, or 1 without a control record.
int Packet_Dump(ThreadControl* control);

// Ends the recording because disk writes were stopped (low disk space): reported once, with
// UM_STOP_RECORDING to the frame. What was recorded stays in the files.
void StopRecordingForDiskWrites();

// For the window title, the dialogs and tests.
std::string GetRecordingFileName();
int64_t GetRecordingBytesInFile();
