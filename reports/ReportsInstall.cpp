#include "reports/ReportsInstall.h"

#include "reports/ReportRollupSink.h"

void InstallReports() {
    InstallReportRows();
}
