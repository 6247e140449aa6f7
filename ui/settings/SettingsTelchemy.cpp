#include "ui/settings/SettingsTelchemy.h"

#include "core/Configuration.h"
#include "platform/UserPrompt.h"
#include "ui/settings/SettingsControlId.h"
#include "ui/settings/UpDownControl.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <map>
#include <string>

CSettingsTelchemy::CSettingsTelchemy(QWidget* parent) : CSettingsPage("QoS", parent) {
    setObjectName("SettingsTelchemy");
    auto* layout = new QGridLayout(this);

    auto* regions = new QGroupBox("Internationalization Setting", this);
    auto* regionLayout = new QVBoxLayout(regions);
    m_regions = new QButtonGroup(this);
    const auto regionRows = Model::Regions();
    for (size_t code = 0; code < regionRows.size(); ++code) {
        auto* button = WithControlId(new QRadioButton(regionRows[code].caption, regions),
                                     regionRows[code].control);
        m_regions->addButton(button, static_cast<int>(code));
        regionLayout->addWidget(button);
    }
    layout->addWidget(regions, 0, 0, 2, 1);

    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    m_buffer = new QButtonGroup(this);
    std::map<std::string, QGridLayout*> buffers;
    int column = 1;
    for (const auto& [caption, control, mode] :
         {std::tuple{"Fixed Buffer", Model::kFixedControl, Model::kFixedMode},
          std::tuple{"Adaptive Buffer", Model::kAdaptiveControl, Model::kAdaptiveMode}}) {
        auto* box = new QGroupBox(this);
        auto* boxLayout = new QGridLayout(box);
        auto* button = WithControlId(new QRadioButton(caption, box), control);
        m_buffer->addButton(button, mode);
        boxLayout->addWidget(button, 0, 0, 1, 2);
        buffers[caption] = boxLayout;
        layout->addWidget(box, 0, column++);
    }
    const auto rules = Model::Rules();
    for (size_t i = 0; i < rules.size(); ++i) {
        const Model::DelayRule& rule = rules[i];
        m_delays[i] = WithControlId(new QLineEdit(this), rule.control);
        m_delays[i]->setValidator(digits);
        m_delays[i]->setMaxLength(9);
        m_delays[i]->setAlignment(Qt::AlignRight);
        if (i == Model::kOneWayDelay)
            continue;
        QGridLayout* box = buffers[rule.group];
        const int row = box->rowCount();
        box->addWidget(new QLabel(rule.label, this), row, 0);
        box->addWidget(m_delays[i], row, 1);
        box->addWidget(new QLabel("ms", this), row, 2);
    }
    for (auto& [caption, box] : buffers)
        box->setRowStretch(box->rowCount(), 1);

    // The one-way delay: its box and the up-down control that writes into it.
    auto* delay = new QHBoxLayout;
    delay->addWidget(new QLabel(rules[Model::kOneWayDelay].label, this));
    QLineEdit* oneWay = m_delays[Model::kOneWayDelay];
    delay->addWidget(oneWay);
    m_oneWaySpin =
        WithControlId(new CUpDownControl(this, 0, Model::kOneWayHigh), Model::kOneWaySpinControl);
    m_oneWaySpin->SetBuddy(oneWay);
    delay->addWidget(m_oneWaySpin);
    delay->addWidget(new QLabel("ms", this));
    delay->addStretch();
    layout->addLayout(delay, 1, 1, 1, 2);
    layout->setRowStretch(2, 1);
}

QRadioButton* CSettingsTelchemy::Region(int code) const {
    return dynamic_cast<QRadioButton*>(m_regions->button(code));
}

void CSettingsTelchemy::Load() {
    m_openedWithRegion = Configuration.GetTelchemyInternalizationCode();
    const Model::Fields fields = Model::Load(Configuration);
    m_regions->button(fields.region)->setChecked(true);
    m_buffer->button(fields.adaptive ? Model::kAdaptiveMode : Model::kFixedMode)->setChecked(true);
    for (size_t i = 0; i < m_delays.size(); ++i)
        m_delays[i]->setText(QString::fromStdString(fields.delays[i]));
    m_oneWaySpin->SetPositionQuietly(m_delays[Model::kOneWayDelay]->text());
}

CSettingsTelchemyModel::Fields CSettingsTelchemy::Fields() const {
    Model::Fields fields;
    fields.region = m_regions->checkedId();
    fields.adaptive = m_buffer->checkedId() == Model::kAdaptiveMode;
    for (size_t i = 0; i < m_delays.size(); ++i)
        fields.delays[i] = m_delays[i]->text().toStdString();
    return fields;
}

std::optional<SettingsRefusal> CSettingsTelchemy::Check() const {
    return Model::Check(Fields());
}

void CSettingsTelchemy::Store() {
    const Model::Fields fields = Fields();
    m_note = Model::RestartNote(m_openedWithRegion, fields);
    Model::Store(fields, Configuration);
}

void CSettingsTelchemy::Apply(CVantoraDoc* document) {
    (void)document;
    if (m_note)
        UserPrompt::MessageBox(m_note->text, m_note->caption, PromptButtons::Ok, m_note->icon);
}
