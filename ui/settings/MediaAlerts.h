#pragma once

#include "media/AlarmThresholds.h"
#include "ui/model/MediaAlertsModel.h"
#include "ui/settings/SettingsPage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// "Categories": the threshold rows in a list with a tick each, the alert and alarm values of the
// row selected, and the two rogue-stream boxes, over a thresholds record of its own
// (CMediaAlertsModel). Moving to another row first checks and keeps the row left, and stays on
// it when it is refused; the sheet's OK does the same for the row selected.
class CMediaAlerts : public CSettingsPage {
public:
    CMediaAlerts(const CAlarmThresholds& thresholds, bool voiceQuality, QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override;
    void Store() override;

    // The record as the page holds it (after Store: everything the operator set).
    const CAlarmThresholds& Thresholds() const { return m_thresholds; }

    // Shows a refusal of the page: the message, both value boxes enabled, the focus on the box
    // refused.
    void ShowRefusal(const SettingsRefusal& refusal);

    QListWidget* List() const { return m_list; }
    QLineEdit* AlertEdit() const { return m_alertEdit; }
    QLineEdit* AlarmEdit() const { return m_alarmEdit; }
    // The list item of a row number; null when the row is not listed.
    QListWidgetItem* Item(int number) const;
    int Selected() const { return m_selected; }

protected:
    void Load() override;

private:
    void OnSelectionChanged(int listRow);
    void ShowValueControls(bool shown);
    void EnableValueBoxes(bool enabled);
    bool IsTicked(int number) const;
    CMediaAlertsModel::Values Values() const;

    CAlarmThresholds m_thresholds;
    bool m_voiceQuality;
    // The row number selected last; -1 while none was.
    int m_selected = -1;
    // Set while the page puts the selection back itself.
    bool m_restoring = false;
    QListWidget* m_list = nullptr;
    QGroupBox* m_alertGroup = nullptr;
    QGroupBox* m_alarmGroup = nullptr;
    QLabel* m_alertLabel = nullptr;
    QLabel* m_alarmLabel = nullptr;
    QLineEdit* m_alertEdit = nullptr;
    QLineEdit* m_alarmEdit = nullptr;
    QLabel* m_alertUnit = nullptr;
    QLabel* m_alarmUnit = nullptr;
    QCheckBox* m_rogueAlerts = nullptr;
    QCheckBox* m_rogueAlarms = nullptr;
};
