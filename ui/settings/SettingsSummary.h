#pragma once

#include <QDialog>

class QCheckBox;
class QTreeWidget;

// "Current Settings": the options that most shape a run, read-only (SettingsSummaryRows), and
// "Don't show this window", the inverse of "Show Settings", which Close stores. Closing it any
// other way stores nothing; the options file is written by the next save of the options.
class CSettingsSummary : public QDialog {
public:
    explicit CSettingsSummary(QWidget* parent);

    QTreeWidget* List() const { return m_list; }
    QCheckBox* DontShow() const { return m_dontShow; }
    void OnCloseButton();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // "Setting" takes 0.4 of the list's width, "Value" 0.6.
    void FitColumns();

    QTreeWidget* m_list = nullptr;
    QCheckBox* m_dontShow = nullptr;
};
