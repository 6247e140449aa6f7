#include "ui/mainview/MainViewFrame.h"

#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "ui/mainview/MainView.h"

#include <QPointer>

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
        if (guard)
            guard->OnRefreshView();
    });
    window.SetViewListsAlerts(true);
}
