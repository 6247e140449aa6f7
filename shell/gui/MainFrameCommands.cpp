// The main frame's commands: the analyzer, replay and import, the option toggles, the settings
// dialogs, the log and report viewers, G.711 playback, the bars and the About box.
#include "capture/CaptureFile.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/UserPrompt.h"
#include "shell/FrameCommands.h"
#include "shell/G711WavConverter.h"
#include "shell/ReportViewers.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/AboutDialog.h"
#include "shell/gui/DesktopLauncher.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrame.h"

#include <QAction>
#include <QFileDialog>
#include <QStatusBar>
#include <QToolBar>

#include <fstream>
#include <string>

namespace {

// Whether the file begins with the magic of the probe's own recordings.
bool IsNativeCaptureFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic(NativeCaptureFile::kMagicSize, '\0');
    if (!file.read(magic.data(), static_cast<std::streamsize>(magic.size())))
        return false;
    return magic == NativeCaptureFile::kMagic;
}

} // namespace

bool CMainFrame::RunCommand(unsigned id) {
    QAction* action = GetAction(id);
    UpdateCommandStates();
    if (action == nullptr || !action->isEnabled())
        return false;
    if (ReportViewerKind(id)) {
        OnViewReport(id);
        UpdateCommandStates();
        return true;
    }
    switch (id) {
    case ID_START_ANALYZER:
        OnStartAnalyzer();
        break;
    case ID_STOP_ANALYZER:
        OnStopAnalyzer();
        break;
    case ID_FILE_REPLAY_CALL:
        OnFileReplay(true);
        break;
    case ID_FILE_IMPORT_CAPTURE:
        OnFileReplay(false);
        break;
    case ID_CAPTURE_ERRORS:
        m_document.OnCaptureErrors();
        break;
    case ID_CAPTURE_WATCHES:
        m_document.OnCaptureWatches();
        break;
    case ID_CAPTURE_MEDIA:
        m_document.OnCaptureMedia();
        break;
    case ID_RECORD_WATCHES:
        m_document.OnRecordWatches();
        break;
    case ID_PAUSE_ANALYZER:
        m_document.OnPauseAnalyzer();
        break;
    case ID_CAPTURE_CALL:
    case ID_RECORD_CALL:
    case ID_UNLOCK_CALL:
    case ID_CALL_FILTERS:
        if (m_viewCommand)
            m_viewCommand(id);
        break;
    case ID_WATCHES:
        // The main view opens it; under the station view the frame does.
        if (m_viewCommand)
            m_viewCommand(id);
        else if (const FrameDialogs& dialogs = GetFrameDialogs(); dialogs.watches)
            dialogs.watches(this);
        break;
    case ID_VIEW_LOG_FILE:
        OnViewLogFile();
        break;
    case ID_SETTINGS:
    case ID_REPORTS:
        OnSettings(id);
        break;
    case ID_SETTINGS_SUMMARY:
        ShowSettingsSummary(true);
        break;
    case ID_ALERTS_AND_ALARMS:
        OnAlertsAndAlarms();
        break;
    case ID_SELECT_ADAPTER:
        SelectAdapter();
        break;
    case ID_DISPLAY_FILTERS:
        if (const FrameDialogs& dialogs = GetFrameDialogs(); dialogs.displayFilters)
            dialogs.displayFilters(this);
        break;
    case ID_PEER_DETAILS:
        ShowPeerView(!(m_peerView && m_peerView->isVisible()));
        break;
    case ID_REMOTE_SOFTWARE_UPDATES:
        if (const FrameDialogs& dialogs = GetFrameDialogs(); dialogs.remoteUpdates)
            dialogs.remoteUpdates(this, m_document);
        break;
    case ID_PLAYBACK_G711_ALAW:
        OnPlaybackG711(CG711WavConverter::kFormatALaw);
        break;
    case ID_PLAYBACK_G711_ULAW:
        OnPlaybackG711(CG711WavConverter::kFormatMuLaw);
        break;
    case ID_VIEW_TOOLBAR:
        if (m_toolBar)
            m_toolBar->setVisible(!m_toolBar->isVisible());
        break;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case ID_APP_ABOUT:
        OnAbout();
        break;
    case ID_APP_EXIT:
        close();
        return true;
    default:
        return false;
    }
    UpdateCommandStates();
    return true;
}

void CMainFrame::OnStartAnalyzer() {
    StartAnalyzerCommand(&m_document);
}

void CMainFrame::OnStopAnalyzer() {
    StopAnalyzerCommand(&m_document);
}

std::string CMainFrame::AskOpenFile(const QString& caption, const QStringList& filters,
                                    const QString& suffix) {
    // Qt's own dialog, the same on every desktop (and the one the tests drive offscreen).
    QFileDialog dialog(this, caption);
    dialog.setObjectName("OpenFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

void CMainFrame::OnFileReplay(bool native) {
    const std::string path =
        native ? AskOpenFile("Replay Vantora Capture File",
                             {"Vantora Recordings (*.Vora)", "All Files (*)"}, "Vora")
               : AskOpenFile("Import libpcap Format Capture File",
                             {"Capture Files (*.pcap *.pcapng *.cap *.Vora)",
                              "libpcap Capture Files (*.pcap *.pcapng *.cap *.dat)",
                              "Vantora Recordings (*.Vora)", "All Files (*)"},
                             QString());
    if (path.empty())
        return;
    // The import offers the probe's own recordings beside libpcap's files: one of them is
    // replayed as the replay command does, whatever its name.
    if (native || IsNativeCaptureFile(path))
        m_document.OnFileReplayCall(path);
    else
        m_document.OnFileImportEtherealCapture(path);
}

void CMainFrame::OnViewLogFile() {
    std::string log = GetLogFileName();
    if (log.empty())
        log = Configuration.GetCurrentLogFile();
    OpenInDesktop(log);
}

void CMainFrame::OnViewReport(unsigned id) {
    const std::optional<ReportKind> kind = ReportViewerKind(id);
    if (!kind)
        return;
    const ReportViewerPlan plan = PlanReportViewer(*kind);
    switch (plan.kind) {
    case ReportViewerPlan::Kind::TextViewer:
        OpenInDesktop(plan.file);
        break;
    case ReportViewerPlan::Kind::Browser:
        StartProgram(plan.program, {plan.url});
        break;
    case ReportViewerPlan::Kind::Refused:
        UserPrompt::MessageBox(plan.text, plan.caption, PromptButtons::Ok, PromptIcon::Warning);
        break;
    }
}

void CMainFrame::OnPlaybackG711(unsigned formatTag) {
    const std::string path = AskOpenFile("Playback G.711 Audio",
                                         {"G.711 Files (*.711)", "G.711 aLaw Files (*.g711a)",
                                          "G.711 uLaw Files (*.g711u)", "All Files (*)"},
                                         QString());
    if (path.empty())
        return;
    const std::string wav = G711WavPath(path);
    CG711WavConverter converter;
    if (converter.Convert(path, wav, static_cast<uint16_t>(formatTag)))
        OpenInDesktop(wav);
}

void CMainFrame::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}
