#include "ui/settings/SettingsDialogs.h"

#include "shell/gui/FrameDialogs.h"
#include "ui/settings/AdapterDlg.h"
#include "ui/settings/AlertsAlarmsSheet.h"
#include "ui/settings/RecordingDlg.h"
#include "ui/settings/SettingsSheet.h"
#include "ui/settings/SettingsSummary.h"

void InstallSettingsDialogs() {
    FrameDialogs dialogs = GetFrameDialogs();
    dialogs.selectAdapter = [](QWidget* parent) {
        CAdapterDlg dialog(parent);
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.settings = [](QWidget* parent, CVantoraDoc& document) {
        CSettingsSheet sheet(parent, &document);
        return sheet.exec() == QDialog::Accepted;
    };
    dialogs.alertsAndAlarms = [](QWidget* parent) {
        CAlertsAlarmsSheet sheet(parent);
        return sheet.exec() == QDialog::Accepted;
    };
    dialogs.reports = [](QWidget* parent, CVantoraDoc& document) {
        CSettingsSheet sheet(parent, &document, CSettingsSheet::Opening::Reports);
        return sheet.exec() == QDialog::Accepted;
    };
    dialogs.recording = [](QWidget* parent, int captureMode) {
        CRecordingDlg dialog(parent, captureMode);
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.settingsSummary = [](QWidget* parent, bool wait) {
        auto* summary = new CSettingsSummary(parent);
        summary->setAttribute(Qt::WA_DeleteOnClose);
        if (wait)
            summary->exec();
        else
            summary->open();
    };
    SetFrameDialogs(std::move(dialogs));
}
