#include "shell/gui/OpenDialogs.h"

#include "core/Log.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace {

// More than any chain of dialogs opened from one another; a guard, should one not close.
constexpr int kMostNestedDialogs = 16;

} // namespace

int CancelOpenDialogs() {
    int cancelled = 0;
    while (cancelled < kMostNestedDialogs) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || qobject_cast<QMessageBox*>(dialog) != nullptr)
            break;
        LogInfo("Dialog \"%s\" closed by a termination signal (cancelled)",
                dialog->windowTitle().toStdString().c_str());
        dialog->reject();
        ++cancelled;
    }
    return cancelled;
}
