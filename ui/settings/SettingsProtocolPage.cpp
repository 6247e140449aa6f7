#include "ui/settings/SettingsProtocolPage.h"

#include "core/Configuration.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include <map>
#include <string>

CSettingsProtocolPage::CSettingsProtocolPage(QWidget* parent)
    : CSettingsPage("Protocol Filters", parent) {
    setObjectName("SettingsProtocolPage");
    auto* layout = new QVBoxLayout(this);
    std::map<std::string, QVBoxLayout*> groups;
    const auto boxes = CSettingsProtocolPageModel::Boxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        QVBoxLayout*& group = groups[boxes[i].group];
        if (group == nullptr) {
            auto* box = new QGroupBox(boxes[i].group, this);
            group = new QVBoxLayout(box);
            layout->addWidget(box);
        }
        m_boxes[i] = new QCheckBox(boxes[i].caption, this);
        m_boxes[i]->setObjectName(QString::number(boxes[i].control));
        group->addWidget(m_boxes[i]);
    }
    layout->addStretch();
}

void CSettingsProtocolPage::Load() {
    const CSettingsProtocolPageModel::Checks checks =
        CSettingsProtocolPageModel::Load(Configuration);
    for (size_t i = 0; i < checks.size(); ++i)
        m_boxes[i]->setChecked(checks[i]);
}

void CSettingsProtocolPage::Store() {
    CSettingsProtocolPageModel::Checks checks{};
    for (size_t i = 0; i < checks.size(); ++i)
        checks[i] = m_boxes[i]->isChecked();
    CSettingsProtocolPageModel::Store(checks, Configuration);
}
