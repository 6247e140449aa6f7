#pragma once

// The per-kind record of CReportManager, shared by the files that implement it.

#include "platform/TimerQueue.h"
#include "reports/ReportFile.h"
#include "reports/ReportManager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct CReportManager::KindState {
    // Configured values: set by the settings, read anywhere.
    std::atomic<int> enabled{0};
    std::atomic<int> format{kReportFormatTab};
    std::atomic<int> constraint{kReportBySize};
    std::atomic<int> sizeLimit{10};
    std::atomic<int> period{3600000};
    std::atomic<int> timeOfDay{300000};

    // Values in force for the open file: taken at open and timer restart.
    std::atomic<int> activeFormat{kReportFormatTab};
    std::atomic<int> activeConstraint{kReportBySize};
    std::atomic<int> activeSizeLimit{10};

    // Advanced by the opens, reset by the reset action and by a change of the unique-names flag.
    std::atomic<int> nameCounter{0};
    std::atomic<bool> open{false};

    // Guarded by the manager's m_namesMutex.
    std::string configuredName;
    std::string uniqueBaseName;
    std::string currentName;

    // Touched only on the Queue Writer thread (and by the destructor).
    std::unique_ptr<ReportFile> file;
    int64_t bytesWritten = 0;
    bool writeFailed = false; // the error of this file has been logged
    std::atomic<TimerQueue::TimerId> timer{TimerQueue::kNoTimer};

    // The kind's lock: row writers, the timer callback and the size roll-over.
    std::recursive_mutex lock;
};
