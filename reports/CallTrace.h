#pragma once

#include <cstdio>
#include <span>
#include <string>

class CPacketRow;
class CVoIPCall;

// The kinds of call trace file, by their numbers.
enum CallTraceKind : int { CALL_TRACE = 11, ERROR_TRACE = 12, WATCH_TRACE = 13 };

// One trace file of one SIP or H.323 call: every packet row the call holds, in decoded form,
// one block per row between a start and an end line, in the "Trace Files" folder. A file lives
// only within SaveCallTrace: opened, filled and closed in one go, on the thread that ends the
// call, so that it is whole on disk once the call has ended. A trace that cannot be written
// whole (a full disk) is removed rather than left empty or cut, and counted as lost.
class CCallTrace {
public:
    explicit CCallTrace(CVoIPCall& call) : m_call(call) {}
    ~CCallTrace();
    CCallTrace(const CCallTrace&) = delete;
    CCallTrace& operator=(const CCallTrace&) = delete;

    // Open, write and close. 1 when a file was opened.
    int SaveCallTrace(int kind);
    // 1 with the file open and its start lines written.
    int OpenCallTrace(int kind);
    // 1 after the rows, 0 when nothing was written.
    int WriteCallTrace(int kind);
    // 1 after the end lines with the file closed, 0 when no file was open.
    int CloseCallTrace(int kind);

private:
    // Writes `text` as a text-mode file holds it: each line ends in CR LF.
    void Put(const std::string& text);
    void WriteRow(const CPacketRow& row, bool hexDump);

    CVoIPCall& m_call;
    FILE* m_file = nullptr;
    int m_writeError = 0; // the first write error of the open file
};

// The call trace a protocol message list exports: its rows in list order, each SIP message as
// captured and each RTCP packet decoded with its hex dump, under a line of its time and
// addresses and its offset from the first row; rows of other protocols write nothing. The file
// at `path` is created or replaced; false when it cannot be created or written whole, and then
// no cut file is left.
bool ExportListedCallTrace(const std::string& path, std::span<const CPacketRow> rows);

// Whether the report settings ask for traces of that kind ("Call Trace", "Error Trace", "Watch
// Trace").
bool IsCallTraceEnabled(int kind);
