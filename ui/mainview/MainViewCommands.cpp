// The main view's commands of the frame's menus and toolbar: the selected call's capture file
// and recording, the unlock of the detail panels, and the watch and call filter editors.
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "shell/gui/FrameDialogs.h"
#include "ui/mainview/MainView.h"
#include "ui/model/ListCommands.h"
#include "ui/model/ListMenus.h"
#include "ui/model/MainTabs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTabBar>

namespace {

// The wait cursor while a file is written; the cursor comes back however the write ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

std::shared_ptr<CVoIPCall> CMainView::GetSelectedCommandObject() const {
    const int tab = m_mainTabBar ? m_mainTabBar->currentIndex() : -1;
    if (!IsViewCommandTab(tab))
        return nullptr;
    const CTabList* list = m_lists.Find(MainTabAt(tab)->listId);
    if (list == nullptr)
        return nullptr;
    const int row = list->Rows().GetSelectedRow();
    return row >= 0 ? list->Rows().GetObject(row).As<CVoIPCall>() : nullptr;
}

std::optional<bool> CMainView::IsViewCommandEnabled(unsigned id) {
    switch (id) {
    case kCmdCaptureCall:
    case kCmdRecordCall:
    case kCmdUnlockCall:
    case kCmdWatches:
    case kCmdCallFilters:
        break;
    default:
        return std::nullopt;
    }
    const std::shared_ptr<CVoIPCall> selected = GetSelectedCommandObject();
    ViewCommandContext context;
    context.analyzerRunning = g_AnalyzerRunning.load();
    context.replaying = context.analyzerRunning && g_ReplayMode.load();
    context.tab = m_mainTabBar ? m_mainTabBar->currentIndex() : -1;
    context.selected = selected.get();
    return ::IsViewCommandEnabled(static_cast<int>(id), context);
}

bool CMainView::RunViewCommand(unsigned id) {
    if (IsViewCommandEnabled(id) != true)
        return false;
    switch (id) {
    case kCmdCaptureCall:
        OnCaptureCall();
        return true;
    case kCmdRecordCall:
        OnRecordCall();
        return true;
    case kCmdUnlockCall:
        OnUnlockCall();
        return true;
    case kCmdWatches:
        OnWatches();
        return true;
    case kCmdCallFilters:
        OnCallFilters();
        return true;
    default:
        return false;
    }
}

void CMainView::OnCaptureCall() {
    // Qt's own dialog, the same on every desktop; it asks before a file is overwritten.
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setObjectName(QStringLiteral("SaveFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Vantora Recordings (*.Vora)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("Vora"));
    dialog.setDirectory(QString::fromStdString(Configuration.GetCaptureFilesFolder()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().front().toStdString();
    // The selection may have gone while the dialog was open.
    const std::shared_ptr<CVoIPCall> call = GetSelectedCommandObject();
    if (!call)
        return;
    WaitCursor wait;
    // SaveCapture says in the log why a file could not be written.
    call->SaveCapture(path.c_str());
}

void CMainView::OnRecordCall() {
    if (const std::shared_ptr<CVoIPCall> call = GetSelectedCommandObject()) {
        WaitCursor wait;
        RunListCommand(GetSelectedListId(), kCmdRecordCall, RowObject::Of(call));
    }
}

void CMainView::OnUnlockCall() {
    const MainTab* tab = MainTabAt(m_mainTabBar ? m_mainTabBar->currentIndex() : -1);
    if (tab == nullptr || !IsViewCommandTab(m_mainTabBar->currentIndex()))
        return;
    CTabList* list = m_lists.Find(tab->listId);
    if (list == nullptr)
        return;
    list->DeselectAll();
    // The list's detail set is blanked as a selection without an object blanks it; with no
    // row selected, nothing fills it again until a row is chosen.
    WindowProc(ViewMessage{MessageTarget::MainView, UM_LIST_SELECT,
                           static_cast<std::int64_t>(tab->listId), nullptr, nullptr});
}

void CMainView::OnWatches() {
    // The dialog stores the watches and the options and writes or removes the watches file.
    if (const FrameDialogs& dialogs = GetFrameDialogs(); dialogs.watches)
        dialogs.watches(this);
}

void CMainView::OnCallFilters() {
    if (const FrameDialogs& dialogs = GetFrameDialogs(); dialogs.callFilters)
        dialogs.callFilters(this);
}
