#pragma once

#include "ui/settings/WatchDlg.h"

// "Call Filters": the watch dialog over the call filter list and its three options.
class CCallFilterDlg : public CWatchDlg {
public:
    explicit CCallFilterDlg(QWidget* parent);
};
