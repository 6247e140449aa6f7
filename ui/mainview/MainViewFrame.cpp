#include "ui/mainview/MainViewFrame.h"

#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/ProtocolFilters.h"

#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTabBar>

#include <optional>

namespace {

// The lists whose selection the view's commands act on.
constexpr int kViewCommandLists[] = {kActiveCallList, kRecentCallList, kErrorList, kWatchList,
                                     kRegistrationList};

} // namespace

void AttachMainView(CMainFrameWindow& window) {
    CMainFrame* frame = window.GetFrame();
    if (frame == nullptr)
        return;
    auto* view = new CMainView;
    view->OnInitialUpdate();
    view->SetDocument(&frame->GetDocument());
    // The frame owns its central widget; the handlers stop at the view's end.
    frame->SetCentralView(view);
    QPointer<CMainView> guard(view);
    view->SetStatusTextHandler([frame](int pane, const std::string& text) {
        frame->SetPaneText(pane, QString::fromStdString(text));
    });
    frame->SetViewMessageHandler([guard](const ViewMessage& message) {
        if (guard)
            guard->Deliver(message);
    });
    frame->SetViewRefresh([guard] {
        if (!guard)
            return;
        // The refresh reaches the view straight from the frame, its messages through its own
        // queue after it: those reported before the refresh (the run's start among them) are
        // taken first, or a late start would throw away the time base this refresh takes and
        // the stop's refresh would show nothing of the run.
        guard->TakeWaitingMessages();
        guard->OnRefreshView();
    });
    // The view's commands of the menus, their shortcuts and the toolbar act on its selection;
    // a new selection or tab updates the items at once, so a shortcut follows it.
    frame->SetViewCommandHandler([guard](unsigned id) {
        if (guard)
            guard->RunViewCommand(id);
    });
    frame->SetViewCommandEnabler([guard](unsigned id) -> std::optional<bool> {
        return guard ? guard->IsViewCommandEnabled(id) : std::nullopt;
    });
    QPointer<CMainFrame> frameGuard(frame);
    const auto update = [frameGuard] {
        if (frameGuard)
            frameGuard->UpdateCommandStates();
    };
    QObject::connect(view->MainTabBar(), &QTabBar::currentChanged, frame, update);
    for (const int listId : kViewCommandLists)
        if (CTabListCtrl* ctrl = view->FindListCtrl(listId))
            QObject::connect(ctrl->selectionModel(), &QItemSelectionModel::selectionChanged, frame,
                             update, Qt::QueuedConnection);
    window.SetViewListsAlerts(true);
}

void InstallDisplayFiltersDialog() {
    FrameDialogs dialogs = GetFrameDialogs();
    dialogs.displayFilters = [](QWidget* parent) {
        CProtocolFilters dialog(parent);
        dialog.exec();
    };
    SetFrameDialogs(std::move(dialogs));
}
