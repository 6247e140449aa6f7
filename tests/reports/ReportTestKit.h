#pragma once

#include "platform/Thread.h"
#include "reports/ReportFormat.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

class CReportManager;

namespace testkit {

// The local time every report test sees: 15 December 2012, 23:01:02.000.
ReportTime FixedReportTime();
inline constexpr const char* kFixedStamp = "23:01:02 12.15.2012";
inline constexpr const char* kFixedNameStamp = "121215230102";

// Puts a manager back to its constructor values with its folder in `base`, nothing open, and
// the fixed local time.
void ResetReportManager(CReportManager& manager, const std::filesystem::path& base);

// The Queue Writer thread on the "Action Queue" for the life of the object.
class ScopedQueueWriter {
public:
    ScopedQueueWriter();
    ~ScopedQueueWriter();
    ScopedQueueWriter(const ScopedQueueWriter&) = delete;
    ScopedQueueWriter& operator=(const ScopedQueueWriter&) = delete;
    bool Started() const { return m_started; }

private:
    Thread m_thread;
    bool m_started = false;
};

// Waits until the Queue Writer thread has carried out every item queued so far.
bool DrainActionQueue();

// Polls `condition` until it holds or ten seconds have passed.
bool WaitUntil(const std::function<bool()>& condition);

// Whether the file exists and its content ends with `tail`.
bool FileEndsWith(const std::filesystem::path& path, const std::string& tail);

} // namespace testkit
