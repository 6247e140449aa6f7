// The file work of the report manager: open, write, close and roll over, on the Queue Writer
// thread.
#include "reports/ReportManager.h"

#include "core/Log.h"
#include "core/LostOutputs.h"
#include "platform/StrFormat.h"
#include "platform/UserPrompt.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportKindState.h"
#include "reports/ReportKinds.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string ErrorText(int error) {
    return std::system_category().message(error);
}

// The file is held by someone else or may not be replaced: another name may do.
bool TakesAnotherName(int error) {
    return error == EACCES || error == EPERM || error == ETXTBSY || error == EBUSY ||
           error == EEXIST || error == EISDIR;
}

// A folder of the name is missing or is no folder.
bool IsBadPath(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

} // namespace

void CReportManager::OpenReport(ReportKind kind, int /*value*/) {
    Open(kind);
}

bool CReportManager::EnsureReportFolder(const std::string& fileName) const {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(fileName).parent_path();
    if (folder.empty())
        return true;
    fs::path reports = fs::path(GetReportDirectory()).lexically_normal();
    if (!reports.has_filename())
        reports = reports.parent_path();
    // Only the manager's own folder is made here; any other folder of a name must exist.
    if (folder.lexically_normal() != reports)
        return true;
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    fs::create_directories(folder, error);
    if (error) {
        LogError("Reports: The report folder %s cannot be created (%s)", folder.c_str(),
                 error.message().c_str());
        return false;
    }
    return true;
}

std::unique_ptr<ReportFile> CReportManager::CreateFile(ReportKind kind, std::string& name) {
    const ReportKindInfo& info = ReportKindOf(kind);
    // With unique names on, an existing file is never replaced.
    const bool exclusive = m_ensureUnique.load();
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        auto file = std::make_unique<ReportFile>(name, exclusive);
        if (file->IsOpen())
            return file;
        const int error = file->Error();
        if (TakesAnotherName(error)) {
            name = NextNumberedFileName(name);
            std::lock_guard guard(m_namesMutex);
            State(kind).currentName = name;
            continue;
        }
        if (IsBadPath(error)) {
            LogError("%s", info.badPath);
            return nullptr;
        }
        if (error == ENOMEM) {
            LogError("%s", info.cannotCreate);
            return nullptr;
        }
        const std::string text = StrFormat("%s\n%s", name.c_str(), ErrorText(error).c_str());
        LogError("Reports: %s File %s Cannot Be Created (%s)", info.name, name.c_str(),
                 ErrorText(error).c_str());
        UserPrompt::MessageBox(text, "Vantora", PromptButtons::Ok, PromptIcon::Error);
        return nullptr;
    }
    LogError("Reports: No File Name Left For The %s File After %d Attempts (%s)", info.name,
             kMaxNameAttempts, name.c_str());
    return nullptr;
}

int CReportManager::Open(ReportKind kind) {
    KindState& state = State(kind);
    // A kind is opened only when closed; an open file would lose its trailer and its timer.
    if (state.file)
        CloseReport(kind);

    const ReportTime now = Now();
    if (!MayCreateFile())
        return 0;
    {
        std::lock_guard guard(m_namesMutex);
        if (state.configuredName.empty())
            return 0;
    }
    std::string name = MakeReportFileName(kind);
    {
        std::lock_guard guard(m_namesMutex);
        state.currentName = name;
    }
    state.activeFormat.store(state.format.load());
    state.activeConstraint.store(state.constraint.load());
    state.activeSizeLimit.store(state.sizeLimit.load());

    if (!EnsureReportFolder(name)) {
        LogError("%s", ReportKindOf(kind).badPath);
        return 0;
    }
    std::unique_ptr<ReportFile> file = CreateFile(kind, name);
    if (!file)
        return 0;
    state.file = std::move(file);
    state.bytesWritten = 0;
    state.writeFailed = false;
    state.open.store(true);

    StartTimer(kind, ReportTimeOfDay(now));
    const std::string header = BuildHeader(kind, state.activeFormat.load(), ReportTimeStamp(Now()));
    if (!header.empty())
        WriteToFile(kind, header);
    return 1;
}

bool CReportManager::WriteToFile(ReportKind kind, const std::string& text) {
    KindState& state = State(kind);
    const int error = state.file->Write(text);
    if (error == 0)
        return true;
    // One line per file: a full disk would otherwise log every row. The rows lost are counted.
    if (!state.writeFailed) {
        state.writeFailed = true;
        std::string name;
        {
            std::lock_guard guard(m_namesMutex);
            name = state.currentName;
        }
        LogError("Reports: Error Writing The %s File %s (%s)", ReportKindOf(kind).name,
                 name.c_str(), ErrorText(error).c_str());
    }
    return false;
}

void CReportManager::WriteReportLine(ReportKind kind, const std::string& line) {
    KindState& state = State(kind);
    if (!state.file)
        return;
    if (!WriteToFile(kind, line)) {
        CountLostOutput(LostOutput::ReportRows);
        return;
    }
    state.bytesWritten += static_cast<int64_t>(line.size());
    if (state.activeConstraint.load() != kReportBySize)
        return;
    const int64_t limit = static_cast<int64_t>(state.activeSizeLimit.load()) * 1000000;
    if (state.bytesWritten <= limit)
        return;
    std::lock_guard guard(state.lock);
    CloseReport(kind);
    Open(kind);
}

void CReportManager::WriteReportRow(ReportKind kind, const ReportRowBuilder& build) {
    KindState& state = State(kind);
    if (!state.file)
        return;
    const std::string line = build(state.activeFormat.load());
    if (!line.empty())
        WriteReportLine(kind, line);
}

TimerQueue& CReportManager::Timers() {
    std::call_once(m_timerQueueOnce, [this] {
        m_timerQueue = std::make_unique<TimerQueue>("ReportTimers", m_clock);
    });
    return *m_timerQueue;
}

void CReportManager::StopTimer(ReportKind kind) {
    KindState& state = State(kind);
    // The run control cancels from its own thread while the Queue Writer thread may close.
    const TimerQueue::TimerId timer = state.timer.exchange(TimerQueue::kNoTimer);
    if (timer != TimerQueue::kNoTimer)
        Timers().Cancel(timer);
}

void CReportManager::StartTimer(ReportKind kind, int nowOfDay) {
    KindState& state = State(kind);
    int64_t due = 0;
    int64_t period = 0;
    switch (state.activeConstraint.load()) {
    case kReportByPeriod: {
        const uint32_t configured = static_cast<uint32_t>(state.period.load());
        due = configured < static_cast<uint32_t>(kMinimumPeriod) ? kMinimumPeriod : configured;
        break;
    }
    case kReportByTimeOfDay:
        due = TimeOfDayDue(state.timeOfDay.load(), nowOfDay);
        period = kDayMilliseconds;
        break;
    default:
        return;
    }
    const TimerQueue::TimerId timer =
        Timers().CreateTimer(std::chrono::milliseconds(due), std::chrono::milliseconds(period),
                             [this, kind] { OnReportTimer(kind); });
    if (timer == TimerQueue::kNoTimer) {
        LogError(ReportKindOf(kind).timerError, EINVAL);
        return;
    }
    state.timer.store(timer);
}

void CReportManager::CloseReport(ReportKind kind) {
    KindState& state = State(kind);
    const ReportKindInfo& info = ReportKindOf(kind);
    if (!state.file) {
        LogWarning("%s", info.alreadyClosed);
        return;
    }
    StopTimer(kind);
    state.bytesWritten = 0;
    const std::string trailer = ReportTrailer(state.activeFormat.load(), ReportTimeStamp(Now()));
    if (!trailer.empty())
        WriteToFile(kind, trailer);
    if (const int error = state.file->Close(); error != 0 && !state.writeFailed)
        LogError("Reports: Error Writing The %s File %s (%s)", info.name,
                 GetReportCurrentFileName(kind).c_str(), ErrorText(error).c_str());
    state.file.reset();
    state.open.store(false);
}

void CReportManager::RestartReportTimer(ReportKind kind) {
    KindState& state = State(kind);
    StopTimer(kind);
    state.activeConstraint.store(state.constraint.load());
    state.activeSizeLimit.store(state.sizeLimit.load());
    // Armed whether or not a file is open: a closed report whose timer fires is opened by the
    // close and open that the expiry queues.
    StartTimer(kind, ReportTimeOfDay(Now()));
}

void CReportManager::ResetReportFileName(ReportKind kind) {
    State(kind).nameCounter.store(0);
}
