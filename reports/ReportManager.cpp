#include "reports/ReportManager.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/StrFormat.h"
#include "reports/AlertReportRows.h"
#include "reports/CDRReportRow.h"
#include "reports/CallReportRows.h"
#include "reports/EndpointReportRow.h"
#include "reports/QoSCompareReportRow.h"
#include "reports/RTCPXRReportRow.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportKindState.h"
#include "reports/ReportKinds.h"
#include "reports/RogueReportRows.h"
#include "reports/SessionReportRow.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kDefaultBrowser = "c:\\Program Files\\Internet Explorer\\iexplore.exe";

std::string CurrentFolder() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string(".") : path.string();
}

std::string ReportFolderIn(const std::string& baseFolder, int mode) {
    std::string folder = baseFolder.empty() ? CurrentFolder() : baseFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    folder += mode == CReportManager::kPeerMode ? "PeerReports/" : "Reports/";
    return folder;
}

} // namespace

CReportManager& LocalReports() {
    static CReportManager manager(CReportManager::kLocalMode);
    return manager;
}

CReportManager& PeerReports() {
    static CReportManager manager(CReportManager::kPeerMode);
    return manager;
}

CReportManager& g_LocalReports = LocalReports();
CReportManager& g_PeerReports = PeerReports();

CReportManager::CReportManager(int mode, TimerClock& clock, const std::string& baseFolder)
    : m_mode(mode), m_clock(clock), m_internetBrowser(kDefaultBrowser) {
    for (auto& kind : m_kinds)
        kind = std::make_unique<KindState>();
    SetReportBaseFolder(baseFolder);
}

CReportManager::~CReportManager() {
    CloseAll();
    // Timer callbacks reach this object: none may still run once it is gone.
    if (m_timerQueue)
        m_timerQueue->Shutdown();
}

void CReportManager::CloseAll() {
    static constexpr ReportKind kCloseOrder[] = {
        ReportKind::Cdr,
        ReportKind::SessionSummary,
        ReportKind::CallSummary,
        ReportKind::ErrorSummary,
        ReportKind::WatchSummary,
        ReportKind::AlertSummary,
        ReportKind::AlarmSummary,
        ReportKind::EndpointSummary,
        ReportKind::RogueAudioSummary,
        ReportKind::RogueVideoSummary,
        ReportKind::RtcpXrSummary,
        ReportKind::QosCompareSummary,
    };
    for (ReportKind kind : kCloseOrder) {
        if (IsReportOpen(kind))
            CloseReport(kind);
    }
}

CReportManager::KindState& CReportManager::State(ReportKind kind) {
    return *m_kinds[static_cast<size_t>(ReportIndex(kind))];
}

const CReportManager::KindState& CReportManager::State(ReportKind kind) const {
    return *m_kinds[static_cast<size_t>(ReportIndex(kind))];
}

ReportTime CReportManager::Now() const {
    return m_localTime ? m_localTime() : ReportTimeNow();
}

int CReportManager::TimerId(ReportKind kind) const {
    const ReportKindInfo& info = ReportKindOf(kind);
    return m_mode == kPeerMode ? info.peerTimerId : info.localTimerId;
}

std::string CReportManager::GetReportDirectory() const {
    std::lock_guard guard(m_namesMutex);
    return m_reportDirectory;
}

void CReportManager::SetReportBaseFolder(const std::string& baseFolder) {
    std::lock_guard guard(m_namesMutex);
    m_reportDirectory = ReportFolderIn(baseFolder, m_mode);
    for (ReportKind kind : kAllReportKinds) {
        KindState& state = State(kind);
        state.configuredName = m_reportDirectory + ReportKindOf(kind).defaultFile;
        state.uniqueBaseName.clear();
        state.currentName.clear();
    }
}

// ---- Selection and configured values.

bool CReportManager::IsReportEnabled(ReportKind kind) const {
    return State(kind).enabled.load() != 0;
}
void CReportManager::SetReportEnabled(ReportKind kind, bool enabled) {
    State(kind).enabled.store(enabled ? 1 : 0);
}
int CReportManager::GetReportFormat(ReportKind kind) const {
    return State(kind).format.load();
}
void CReportManager::SetReportFormat(ReportKind kind, int format) {
    State(kind).format.store(format);
}
int CReportManager::GetReportConstraint(ReportKind kind) const {
    return State(kind).constraint.load();
}
void CReportManager::SetReportConstraint(ReportKind kind, int constraint) {
    State(kind).constraint.store(constraint);
}
int CReportManager::GetReportSizeConstraint(ReportKind kind) const {
    return State(kind).sizeLimit.load();
}
void CReportManager::SetReportSizeConstraint(ReportKind kind, int megabytes) {
    State(kind).sizeLimit.store(megabytes);
}
int CReportManager::GetReportPeriodConstraint(ReportKind kind) const {
    return State(kind).period.load();
}
void CReportManager::SetReportPeriodConstraint(ReportKind kind, int milliseconds) {
    State(kind).period.store(milliseconds);
}
int CReportManager::GetReportTimeConstraint(ReportKind kind) const {
    return State(kind).timeOfDay.load();
}
void CReportManager::SetReportTimeConstraint(ReportKind kind, int milliseconds) {
    State(kind).timeOfDay.store(milliseconds);
}

std::string CReportManager::CompleteName(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    return m_reportDirectory + name;
}

std::string CReportManager::GetReportFileName(ReportKind kind) {
    std::lock_guard guard(m_namesMutex);
    KindState& state = State(kind);
    state.configuredName = CompleteName(state.configuredName);
    return state.configuredName;
}

void CReportManager::SetReportFileName(ReportKind kind, const std::string& name) {
    std::lock_guard guard(m_namesMutex);
    State(kind).configuredName = name;
}

std::string CReportManager::GetReportCurrentFileName(ReportKind kind) const {
    std::lock_guard guard(m_namesMutex);
    return CompleteName(State(kind).currentName);
}

// ---- State.

bool CReportManager::IsReportOpen(ReportKind kind) const {
    return State(kind).open.load();
}
int CReportManager::GetActiveReportFormatForTest(ReportKind kind) const {
    return State(kind).activeFormat.load();
}
int CReportManager::GetActiveReportConstraintForTest(ReportKind kind) const {
    return State(kind).activeConstraint.load();
}
int CReportManager::GetNameCounter(ReportKind kind) const {
    return State(kind).nameCounter.load();
}
bool CReportManager::HasReportTimerForTest(ReportKind kind) const {
    return State(kind).timer.load() != TimerQueue::kNoTimer;
}

// ---- Options.

void CReportManager::SetEnsureUniqueFileNames(bool on) {
    if (m_ensureUnique.load() == on)
        return;
    for (auto& state : m_kinds)
        state->nameCounter.store(0);
    m_ensureUnique.store(on);
}

std::string CReportManager::GetInternetBrowser() const {
    std::lock_guard guard(m_namesMutex);
    return m_internetBrowser;
}

void CReportManager::SetInternetBrowser(const std::string& path) {
    std::lock_guard guard(m_namesMutex);
    m_internetBrowser = path;
}

std::string CReportManager::GetVersion() const {
    std::lock_guard guard(m_namesMutex);
    return m_version;
}

std::string CReportManager::GetSectionName(const std::string& plain) const {
    return m_mode == kPeerMode ? "Peer " + plain : plain;
}

// ---- Posters.

int CReportManager::QueueOpenReport(ReportKind kind, int value) {
    g_ActionQueue.Put(
        std::make_unique<CActionItem>(CActionItem::kOpenReport + ReportIndex(kind), this, value));
    return 1;
}

int CReportManager::QueueCloseReport(ReportKind kind) {
    g_ActionQueue.Put(
        std::make_unique<CActionItem>(CActionItem::kCloseReport + ReportIndex(kind), this));
    return 1;
}

int CReportManager::QueueRestartReportTimer(ReportKind kind) {
    g_ActionQueue.Put(
        std::make_unique<CActionItem>(CActionItem::kRestartReportTimer + ReportIndex(kind), this));
    return 1;
}

int CReportManager::QueueResetReportFileName(ReportKind kind) {
    g_ActionQueue.Put(
        std::make_unique<CActionItem>(CActionItem::kResetReportFileName + ReportIndex(kind), this));
    return 1;
}

int CReportManager::QueueReportLineForTest(ReportKind kind, std::string line) {
    g_ActionQueue.Put(std::make_unique<CActionItem>(
        CActionItem::kWriteReportLine, this, ReportKindOf(kind).localTimerId, std::move(line)));
    return 1;
}

// ---- Settings changes.

ReportSettingsSnapshot CReportManager::TakeSettingsSnapshot() {
    ReportSettingsSnapshot snapshot;
    for (ReportKind kind : kAllReportKinds) {
        ReportKindSettings& settings = snapshot[static_cast<size_t>(ReportIndex(kind))];
        settings.open = IsReportOpen(kind);
        settings.fileName = GetReportFileName(kind);
        settings.format = GetReportFormat(kind);
        settings.constraint = GetReportConstraint(kind);
        settings.sizeLimit = GetReportSizeConstraint(kind);
        settings.period = GetReportPeriodConstraint(kind);
        settings.timeOfDay = GetReportTimeConstraint(kind);
    }
    return snapshot;
}

void CReportManager::ApplySettingsChanges(const ReportSettingsSnapshot& before,
                                          bool analyzerRunning) {
    for (ReportKind kind : kAllReportKinds) {
        if (!analyzerRunning && kind != ReportKind::EndpointSummary)
            continue;
        const ReportKindSettings& was = before[static_cast<size_t>(ReportIndex(kind))];
        std::lock_guard guard(State(kind).lock);
        if (!IsReportEnabled(kind)) {
            if (was.open) {
                QueueCloseReport(kind);
                QueueResetReportFileName(kind);
            }
            continue;
        }
        if (!was.open) {
            QueueOpenReport(kind, 1);
        } else if (GetReportFileName(kind) != was.fileName || GetReportFormat(kind) != was.format) {
            // A new name or form starts a series of its own.
            QueueCloseReport(kind);
            QueueResetReportFileName(kind);
            QueueOpenReport(kind, 1);
        } else if (GetReportConstraint(kind) != was.constraint ||
                   GetReportPeriodConstraint(kind) != was.period ||
                   GetReportTimeConstraint(kind) != was.timeOfDay) {
            QueueRestartReportTimer(kind);
        }
    }
}

// ---- Rows.

int CReportManager::QueueReportRow(ReportKind kind, ReportRowBuilder build) {
    if (DiskWritesStopped.load())
        return 0;
    std::lock_guard guard(State(kind).lock);
    g_ActionQueue.Put(std::make_unique<CActionItem>(
        CActionItem::kWriteReportLine, this, ReportKindOf(kind).localTimerId, std::move(build)));
    return 1;
}

// ---- Names.

std::string CReportManager::MakeReportFileName(ReportKind kind) {
    const std::string stamp = ReportNameStamp(Now());
    const int instance = Configuration.GetInstanceNumber();
    const std::string instanceText = instance > 1 ? std::to_string(instance - 1) : std::string();
    const bool unique = m_ensureUnique.load();

    KindState& state = State(kind);
    const int counter = state.nameCounter.fetch_add(1);
    std::lock_guard guard(m_namesMutex);
    // A bare name belongs in the report folder, wherever the program was started.
    state.configuredName = CompleteName(state.configuredName);
    // The file opened now takes the configured form, and its extension says so.
    const std::string formName = FileNameInForm(state.configuredName, state.format.load());
    std::string name;
    if (counter == 0) {
        name = InsertIntoFileName(formName, instanceText);
        if (unique) {
            name = InsertIntoFileName(name, stamp);
            state.uniqueBaseName = name;
        }
    } else {
        if (unique && !state.uniqueBaseName.empty())
            name = state.uniqueBaseName;
        else
            name = InsertIntoFileName(formName, instanceText);
        name = InsertIntoFileName(name, StrFormat(".%03d", counter));
    }
    return name;
}

std::vector<std::string> CReportManager::GetReportFilesToReplace() const {
    std::vector<std::string> files;
    if (m_ensureUnique.load())
        return files;
    const int instance = Configuration.GetInstanceNumber();
    const std::string instanceText = instance > 1 ? std::to_string(instance - 1) : std::string();
    std::lock_guard guard(m_namesMutex);
    for (ReportKind kind : kAllReportKinds) {
        const KindState& state = State(kind);
        if (state.enabled.load() == 0 || state.configuredName.empty())
            continue;
        const std::string first = InsertIntoFileName(
            FileNameInForm(CompleteName(state.configuredName), state.format.load()), instanceText);
        std::error_code error;
        for (int counter = 0;; ++counter) {
            const std::string name =
                counter == 0 ? first : InsertIntoFileName(first, StrFormat(".%03d", counter));
            if (!std::filesystem::is_regular_file(name, error))
                break;
            files.push_back(name);
        }
    }
    return files;
}

// ---- Timers.

int64_t CReportManager::TimeOfDayDue(int timeOfDay, int now) {
    const int64_t target = timeOfDay == 0 ? kDayMilliseconds : timeOfDay;
    if (target > now)
        return target - now;
    return target - now + kDayMilliseconds;
}

void CReportManager::OnReportTimer(ReportKind kind) {
    std::lock_guard guard(State(kind).lock);
    QueueCloseReport(kind);
    QueueOpenReport(kind, 1);
}

std::string CReportManager::BuildHeader(ReportKind kind, int format,
                                        const std::string& stamp) const {
    ReportHeaderInfo info{GetVersion(), ReportKindOf(kind).title, stamp};
    switch (kind) {
    case ReportKind::CallSummary:
    case ReportKind::ErrorSummary:
    case ReportKind::WatchSummary:
        return CallReportRows::Header(format, info);
    case ReportKind::SessionSummary:
        return CSessionReportRow::Header(format, info);
    case ReportKind::EndpointSummary:
        return CEndpointReportRow::Header(format, info);
    case ReportKind::RtcpXrSummary:
        return CRTCPXRReportRow::Header(format, info);
    case ReportKind::Cdr:
        return CCDRReportRow::Header(format, info);
    case ReportKind::QosCompareSummary:
        return CQoSCompareReportRow::Header(format, info);
    case ReportKind::AlertSummary:
        return CAlertReportRow::Header(false, format, info);
    case ReportKind::AlarmSummary:
        return CAlertReportRow::Header(true, format, info);
    case ReportKind::RogueAudioSummary:
        return CRogueStreamReportRow::Header(true, format, info);
    case ReportKind::RogueVideoSummary:
        return CRogueStreamReportRow::Header(false, format, info);
    default:
        break;
    }
    switch (format) {
    case kReportFormatHtml:
        return ReportHtmlPreamble(info.version, info.title, info.title, info.stamp);
    case kReportFormatText:
        return ReportTextBanner(info.version, info.title, info.stamp);
    default:
        return {};
    }
}

void ReportTimerCallback(int timerId) {
    for (CReportManager* manager : {&g_LocalReports, &g_PeerReports}) {
        for (ReportKind kind : kAllReportKinds) {
            const ReportKindInfo& info = ReportKindOf(kind);
            const int id = manager->GetMode() == CReportManager::kPeerMode ? info.peerTimerId
                                                                           : info.localTimerId;
            if (id == timerId) {
                manager->OnReportTimer(kind);
                return;
            }
        }
    }
    LogError("Reports Debug - Entered Open Unknown Summary Report");
}
