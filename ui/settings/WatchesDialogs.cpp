#include "ui/settings/WatchesDialogs.h"

#include "shell/gui/FrameDialogs.h"
#include "ui/settings/CallFilterDlg.h"
#include "ui/settings/WatchDlg.h"

void InstallWatchesDialogs() {
    FrameDialogs dialogs = GetFrameDialogs();
    dialogs.watches = [](QWidget* parent) {
        CWatchDlg dialog(parent);
        dialog.exec();
    };
    dialogs.callFilters = [](QWidget* parent) {
        CCallFilterDlg dialog(parent);
        dialog.exec();
    };
    SetFrameDialogs(std::move(dialogs));
}
