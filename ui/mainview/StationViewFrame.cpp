#include "ui/mainview/StationViewFrame.h"

#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "shell/gui/VantoraView.h"
#include "ui/controls/DigitalControl.h"

void AttachStationView(CMainFrameWindow& window) {
    CMainFrame* frame = window.GetFrame();
    if (frame == nullptr)
        return;
    auto* view = new CVantoraView(*frame);
    auto* gauge = new CDigitalControl;
    gauge->SetOrientation(CDigitalScale::kHorizontal);
    view->SetGauge(gauge, [gauge](int fullScale, double value) {
        gauge->SetRange(0, fullScale);
        gauge->SetValue(value);
    });
    frame->SetCentralView(view);
    frame->adjustSize();
    view->FitFrame();
}
