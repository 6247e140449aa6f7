#pragma once

#include "shell/ReplayReport.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the replay keeps the summaries of the calls the analyzer has let go: a temporary file
// that the system deletes with the process, from which the listing reads them back one at a
// time. Only what orders the lists and counts their lines stays in memory, so the replay's own
// memory does not grow with every call a long capture held. When no temporary file can be made
// the records are kept in memory instead: the listing stays whole either way.
//
// Threads: one writer at a time (the collector's sweep, under its lock); read after the run.
class CReplaySummaryFile {
public:
    // Where one summary lies, with what the lists order and count it by.
    struct Record {
        int64_t start = 0;
        std::string identifier;
        uint64_t arrival = 0;
        bool registration = false;
        uint32_t mediaKeys = 0;
        uint32_t streams = 0;
        bool quality = false;
        uint64_t offset = 0;
        uint64_t size = 0;
    };

    CReplaySummaryFile();
    ~CReplaySummaryFile();
    CReplaySummaryFile(const CReplaySummaryFile&) = delete;
    CReplaySummaryFile& operator=(const CReplaySummaryFile&) = delete;

    Record Append(const ReplayCallSummary& summary);
    // The summary written as `record`; false (with `summary` untouched) when it cannot be read
    // back whole.
    bool Read(const Record& record, ReplayCallSummary& summary) const;
    // False once a write failed: the lists are then short of the summaries written after it.
    bool IsWhole() const { return m_whole; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::string m_memory; // the records when there is no file
    uint64_t m_end = 0;
    bool m_whole = true;
};

// The summaries of a replay's calls (or registrations) in the lists' order: those of calls
// still held, made at the end, and those read back from the summary file as they are visited.
class ReplaySummaryList {
public:
    ReplaySummaryList() = default;
    // Every summary of `held` and every record of `file` (not owned; it outlives the list).
    ReplaySummaryList(std::vector<ReplayCallSummary> held,
                      std::vector<CReplaySummaryFile::Record> records,
                      const CReplaySummaryFile* file);
    // Summaries held in memory alone.
    explicit ReplaySummaryList(std::vector<ReplayCallSummary> held)
        : ReplaySummaryList(std::move(held), {}, nullptr) {}
    // The order points into the list's own records, which a move keeps where they are.
    ReplaySummaryList(ReplaySummaryList&&) = default;
    ReplaySummaryList& operator=(ReplaySummaryList&&) = default;
    ReplaySummaryList(const ReplaySummaryList&) = delete;
    ReplaySummaryList& operator=(const ReplaySummaryList&) = delete;

    size_t size() const { return m_order.size(); }
    size_t MediaKeyCount() const;
    size_t StreamCount() const;
    size_t QualityCount() const;
    // Visits every summary in order; one read back from the file lives for its visit only. A
    // summary that cannot be read back is left out and counted.
    void ForEach(const std::function<void(const ReplayCallSummary&)>& visit) const;
    // The summaries left out of visits so far.
    size_t GetUnread() const { return m_unread; }

private:
    struct Entry {
        const CReplaySummaryFile::Record* record = nullptr; // null: m_held[held]
        size_t held = 0;
    };

    const CReplaySummaryFile::Record& RecordOf(const Entry& entry) const;

    std::vector<ReplayCallSummary> m_held;
    std::vector<CReplaySummaryFile::Record> m_heldRecords; // the held summaries' keys and counts
    std::vector<CReplaySummaryFile::Record> m_records;
    const CReplaySummaryFile* m_file = nullptr;
    std::vector<Entry> m_order;
    mutable size_t m_unread = 0;
};
