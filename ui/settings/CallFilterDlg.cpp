#include "ui/settings/CallFilterDlg.h"

CCallFilterDlg::CCallFilterDlg(QWidget* parent)
    : CWatchDlg(parent, CWatchDialogModel::Mode::CallFilters, nullptr) {
    setObjectName("CallFilterDlg");
}
