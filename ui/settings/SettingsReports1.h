#pragma once

#include "ui/model/SettingsReports1Model.h"
#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Reports": which summary reports and per-call traces are written and, per report, its form,
// file, roll-over constraint and (Session Summary) interval; the overwrite warning, unique file
// names and the HTML browser. Over CSettingsReports1Model. What the operator sets for a row is
// checked when the row is left (a refusal keeps it selected) and kept in the page's copy; the
// sheet's OK checks the shown row and stores the copy into the local report manager, Cancel
// leaves the manager untouched.
class CSettingsReports1 : public CSettingsPage {
public:
    explicit CSettingsReports1(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    bool Confirm() override;
    void Store() override;

    QListWidget* List() const { return m_list; }
    int CurrentReport() const { return m_nCurrentReport; }
    ReportRowFields Fields() const;
    const ReportsPageSettings& Settings() const { return m_settings; }

protected:
    void Load() override;

private:
    void OnSelChangeReportList();
    void OnSelChangeFormat();
    void OnSelChangeConstraint();
    void OnBrowseReportFile();
    void OnBrowseHtmlBrowser();
    void ShowReport(int row, bool ticked);
    void ShowConstraint(int kind, int value);
    // The questions and the commit of the shown row into the copy, after its checks passed;
    // false when the operator said No or the folder could not be made.
    bool ConfirmShownRow();
    // Leaving the shown row: its checks (with the message), its questions, its commit.
    bool CommitShownRow();
    void TakeTicks();

    ReportsPageSettings m_settings;
    int m_nCurrentReport = -1;
    bool m_shownEnabled = false;
    bool m_restoring = false;

    QListWidget* m_list = nullptr;
    QLabel* m_formatLabel = nullptr;
    QComboBox* m_format = nullptr;
    QLabel* m_fileNameLabel = nullptr;
    QLineEdit* m_fileName = nullptr;
    QPushButton* m_browseFile = nullptr;
    QCheckBox* m_hexDump = nullptr;
    QLabel* m_intervalLabel = nullptr;
    QLineEdit* m_interval = nullptr;
    QLabel* m_seconds = nullptr;
    QLabel* m_constraintLabel = nullptr;
    QComboBox* m_constraint = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_value = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_hint = nullptr;
    QCheckBox* m_overwritePrompt = nullptr;
    QCheckBox* m_uniqueNames = nullptr;
    QLineEdit* m_browser = nullptr;
    QPushButton* m_browseBrowser = nullptr;
};
