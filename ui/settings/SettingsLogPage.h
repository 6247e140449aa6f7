#pragma once

#include "ui/model/SettingsLogPageModel.h"
#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Logging": the log file, its level, whether it starts empty, the statistics dump period and
// the log's roll-over, over CSettingsLogPageModel.
class CSettingsLogPage : public CSettingsPage {
public:
    explicit CSettingsLogPage(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    bool Confirm() override;
    void Store() override;
    void Apply(CVantoraDoc* document) override;

    LogPageFields Fields() const;
    // The constraint controls for the selected kind (the stored value of that kind).
    void ShowConstraint();

protected:
    void Load() override;

private:
    void OnBrowseLogFile();

    QLineEdit* m_logFile = nullptr;
    QPushButton* m_browse = nullptr;
    QComboBox* m_level = nullptr;
    QCheckBox* m_reset = nullptr;
    QLineEdit* m_dump = nullptr;
    QComboBox* m_constraint = nullptr;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_value = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_hint = nullptr;
    LogPageChanges m_changes;
};
