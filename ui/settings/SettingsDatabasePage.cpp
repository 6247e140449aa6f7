#include "ui/settings/SettingsDatabasePage.h"

#include "core/Configuration.h"
#include "shell/DatabaseCommands.h"
#include "shell/VantoraDoc.h"
#include "ui/settings/SettingsControlId.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CSettingsDatabasePage::CSettingsDatabasePage(QWidget* parent) : CSettingsPage("Database", parent) {
    setObjectName("SettingsDatabasePage");
    auto* layout = new QVBoxLayout(this);
    m_enable = WithControlId(new QCheckBox("Enable Database", this), Model::kEnable);
    layout->addWidget(m_enable);

    auto* account = new QGroupBox("Account", this);
    auto* accountLayout = new QGridLayout(account);
    const auto boxes = Model::Boxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        m_boxes[i] = WithControlId(new QLineEdit(account), boxes[i].control);
        m_boxes[i]->setMaxLength(static_cast<int>(boxes[i].maxLength));
        if (boxes[i].masked)
            m_boxes[i]->setEchoMode(QLineEdit::Password);
        if (boxes[i].control == Model::kPort)
            m_boxes[i]->setValidator(
                new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_boxes[i]));
        accountLayout->addWidget(new QLabel(boxes[i].label, account), static_cast<int>(i), 0);
        accountLayout->addWidget(m_boxes[i], static_cast<int>(i), 1);
    }
    layout->addWidget(account);

    m_nuke = WithControlId(new QPushButton("Nuke", this), Model::kNuke);
    m_nuke->setToolTip("Delete every row of the analysis tables");
    layout->addWidget(m_nuke, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(m_nuke, &QPushButton::clicked, this, [] { ResetDatabase(); });
}

QLineEdit* CSettingsDatabasePage::Box(CSettingsDatabasePageModel::Control control) const {
    for (QLineEdit* box : m_boxes)
        if (box->objectName() == QString::number(control))
            return box;
    return nullptr;
}

void CSettingsDatabasePage::Load() {
    const Model::Fields fields = Model::Load(Configuration);
    m_enable->setChecked(fields.enabled);
    const std::string* texts[] = {&fields.server, &fields.port, &fields.user, &fields.password};
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(QString::fromStdString(*texts[i]));
}

CSettingsDatabasePageModel::Fields CSettingsDatabasePage::Fields() const {
    Model::Fields fields;
    fields.enabled = m_enable->isChecked();
    std::string* texts[] = {&fields.server, &fields.port, &fields.user, &fields.password};
    for (size_t i = 0; i < m_boxes.size(); ++i)
        *texts[i] = m_boxes[i]->text().toStdString();
    return fields;
}

std::optional<SettingsRefusal> CSettingsDatabasePage::Check() const {
    return Model::Check(Fields());
}

void CSettingsDatabasePage::Store() {
    Model::Store(Fields(), Configuration);
}

void CSettingsDatabasePage::Apply(CVantoraDoc* document) {
    // A failed connection leaves the box ticked until the page is loaded again.
    if (!ConnectEnabledDatabase() || document == nullptr)
        return;
    // Switched on after start-up: the database thread starts now, so that calls are stored.
    document->OnNewDocument();
}
