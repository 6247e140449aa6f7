#include "ui/settings/MediaAlerts.h"

#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

using AlertsModel = CMediaAlertsModel;

// One of the two value groups: its label, right-aligned edit and unit.
QGroupBox* MakeValueGroup(QWidget* page, const char* title, int groupId, QLabel*& label,
                          const char* labelText, int labelId, QLineEdit*& edit, int editId,
                          QLabel*& unit, int unitId) {
    auto* group = new QGroupBox(title, page);
    group->setObjectName(QString::number(groupId));
    auto* layout = new QHBoxLayout(group);
    label = new QLabel(labelText, group);
    label->setObjectName(QString::number(labelId));
    edit = new QLineEdit(group);
    edit->setObjectName(QString::number(editId));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaxLength(12);
    unit = new QLabel("% above optimum", group);
    unit->setObjectName(QString::number(unitId));
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(unit);
    layout->addStretch();
    return group;
}

} // namespace

CMediaAlerts::CMediaAlerts(const CAlarmThresholds& thresholds, bool voiceQuality, QWidget* parent)
    : CSettingsPage("Categories", parent), m_thresholds(thresholds), m_voiceQuality(voiceQuality) {
    setObjectName("MediaAlerts");
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName("1085");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    m_alertGroup =
        MakeValueGroup(this, "Alert Value", 1092, m_alertLabel, "Alert me when the value is", 1088,
                       m_alertEdit, AlertsModel::kAlertEdit, m_alertUnit, 1087);
    m_alarmGroup =
        MakeValueGroup(this, "Alarm Value", 1093, m_alarmLabel, "Trigger alarm  when the value is",
                       1091, m_alarmEdit, AlertsModel::kAlarmEdit, m_alarmUnit, 1090);
    layout->addWidget(m_alertGroup);
    layout->addWidget(m_alarmGroup);
    m_rogueAlerts = new QCheckBox("Trigger Alerts For Rogue Streams", this);
    m_rogueAlerts->setObjectName("1237");
    m_rogueAlarms = new QCheckBox("Trigger Alarms For Rogue Streams", this);
    m_rogueAlarms->setObjectName("1238");
    layout->addWidget(m_rogueAlerts);
    layout->addWidget(m_rogueAlarms);
    connect(m_list, &QListWidget::currentRowChanged, this, &CMediaAlerts::OnSelectionChanged);
    // A tick given or taken on the row shown opens or closes its values at once.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr && item->data(Qt::UserRole).toInt() == m_selected && !m_restoring)
            EnableValueBoxes(item->checkState() == Qt::Checked);
    });
}

void CMediaAlerts::Load() {
    m_restoring = true;
    m_list->clear();
    for (const AlertsModel::ListRow& row : AlertsModel::Rows(m_voiceQuality)) {
        auto* item = new QListWidgetItem(row.text, m_list);
        item->setData(Qt::UserRole, row.number);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_thresholds.IsEnabled(row.row) ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setCurrentRow(-1);
    m_restoring = false;
    m_rogueAlerts->setChecked(m_thresholds.GetRogueAlerts());
    m_rogueAlarms->setChecked(m_thresholds.GetRogueAlarms());
    m_selected = -1;
    ShowValueControls(false);
}

QListWidgetItem* CMediaAlerts::Item(int number) const {
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == number)
            return m_list->item(i);
    return nullptr;
}

bool CMediaAlerts::IsTicked(int number) const {
    const QListWidgetItem* item = Item(number);
    return item != nullptr && item->checkState() == Qt::Checked;
}

CMediaAlertsModel::Values CMediaAlerts::Values() const {
    return {m_alertEdit->text().toStdString(), m_alarmEdit->text().toStdString()};
}

void CMediaAlerts::ShowValueControls(bool shown) {
    m_alertGroup->setVisible(shown);
    m_alarmGroup->setVisible(shown);
}

void CMediaAlerts::EnableValueBoxes(bool enabled) {
    for (QWidget* control :
         {static_cast<QWidget*>(m_alertLabel), static_cast<QWidget*>(m_alarmLabel),
          static_cast<QWidget*>(m_alertEdit), static_cast<QWidget*>(m_alarmEdit),
          static_cast<QWidget*>(m_alertUnit), static_cast<QWidget*>(m_alarmUnit)})
        control->setEnabled(enabled);
}

void CMediaAlerts::ShowRefusal(const SettingsRefusal& refusal) {
    UserPrompt::MessageBox(refusal.text, refusal.caption, PromptButtons::Ok, refusal.icon);
    m_alertEdit->setEnabled(true);
    m_alarmEdit->setEnabled(true);
    if (QWidget* field = Control(refusal.field))
        field->setFocus();
}

void CMediaAlerts::OnSelectionChanged(int listRow) {
    if (m_restoring)
        return;
    if (m_selected >= 0) {
        const bool ticked = IsTicked(m_selected);
        if (const std::optional<SettingsRefusal> refusal =
                AlertsModel::Check(m_selected, ticked, Values())) {
            // The row left stays selected until its values pass.
            m_restoring = true;
            if (QListWidgetItem* item = Item(m_selected))
                m_list->setCurrentItem(item);
            m_restoring = false;
            ShowRefusal(*refusal);
            return;
        }
        AlertsModel::Store(m_selected, ticked, Values(), m_thresholds);
    }
    QListWidgetItem* item = listRow >= 0 ? m_list->item(listRow) : nullptr;
    if (item == nullptr) {
        m_selected = -1;
        ShowValueControls(false);
        return;
    }
    m_selected = item->data(Qt::UserRole).toInt();
    ShowValueControls(true);
    EnableValueBoxes(item->checkState() == Qt::Checked);
    const AlertsModel::ListRow& row = AlertsModel::Row(m_selected);
    m_alertLabel->setText(row.label);
    m_alarmLabel->setText(row.label);
    m_alertUnit->setText(row.unit);
    m_alarmUnit->setText(row.unit);
    const AlertsModel::Values values = AlertsModel::Show(m_selected, m_thresholds);
    m_alertEdit->setText(QString::fromStdString(values.alert));
    m_alarmEdit->setText(QString::fromStdString(values.alarm));
}

std::optional<SettingsRefusal> CMediaAlerts::Check() const {
    if (m_selected < 0)
        return std::nullopt;
    return AlertsModel::Check(m_selected, IsTicked(m_selected), Values());
}

void CMediaAlerts::Store() {
    if (m_selected >= 0)
        AlertsModel::Store(m_selected, IsTicked(m_selected), Values(), m_thresholds);
    m_thresholds.SetRogueAlerts(m_rogueAlerts->isChecked());
    m_thresholds.SetRogueAlarms(m_rogueAlarms->isChecked());
}
