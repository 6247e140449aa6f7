#include "ui/settings/SettingsPreferences.h"

#include "core/Configuration.h"
#include "shell/AppGlobals.h"
#include "ui/settings/SettingsControlId.h"

#include <QButtonGroup>
#include <QCheckBox>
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

CSettingsPreferences::CSettingsPreferences(QWidget* parent) : CSettingsPage("Preferences", parent) {
    setObjectName("SettingsPreferences");
    auto* layout = new QGridLayout(this);
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);

    // The check boxes, in the groups they name.
    std::map<std::string, QVBoxLayout*> groups;
    auto group = [&](const char* name) {
        QVBoxLayout*& box = groups[name];
        if (box == nullptr)
            box = new QVBoxLayout(new QGroupBox(name, this));
        return box;
    };
    const auto checks = Model::Checks();
    for (size_t i = 0; i < checks.size(); ++i) {
        m_checks[i] = WithControlId(new QCheckBox(checks[i].caption, this), checks[i].control);
        group(checks[i].group)->addWidget(m_checks[i]);
        // The reboot box stands after the last of the general ones.
        if (i == 2) {
            m_reboot =
                WithControlId(new QCheckBox("Reboot on failure", this), Model::kRebootControl);
            m_reboot->setVisible(false);
            group(checks[i].group)->addWidget(m_reboot);
        }
    }
    layout->addWidget(group("General")->parentWidget(), 0, 0);
    layout->addWidget(group("Watch Items")->parentWidget(), 1, 0);

    auto* insert = new QGroupBox("Insert new entries...", this);
    auto* insertLayout = new QGridLayout(insert);
    const auto lists = Model::Lists();
    for (size_t i = 0; i < lists.size(); ++i) {
        auto* box = new QGroupBox(lists[i].group, insert);
        auto* row = new QHBoxLayout(box);
        m_beginning[i] =
            WithControlId(new QRadioButton("Beginning", box), lists[i].beginningControl);
        m_end[i] = WithControlId(new QRadioButton("End", box), lists[i].endControl);
        row->addWidget(m_beginning[i]);
        row->addWidget(m_end[i]);
        insertLayout->addWidget(box, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    layout->addWidget(insert, 0, 1);

    auto* media = new QGroupBox("Media Capture Format", this);
    auto* mediaLayout = new QGridLayout(media);
    m_mediaFormat = new QButtonGroup(this);
    m_mediaFormat->addButton(
        WithControlId(new QRadioButton("Raw Data", media), Model::kRawDataControl),
        Model::kRawData);
    m_mediaFormat->addButton(
        WithControlId(new QRadioButton("Packetized", media), Model::kPacketizedControl),
        Model::kPacketized);
    mediaLayout->addWidget(m_mediaFormat->button(Model::kRawData), 0, 0);
    mediaLayout->addWidget(m_mediaFormat->button(Model::kPacketized), 0, 1);
    layout->addWidget(media, 1, 1);

    auto* frames = new QGroupBox("Early / Late Arrival Of RTP Video Frames", this);
    auto* framesLayout = new QGridLayout(frames);
    const auto numbers = Model::Numbers();
    for (size_t i = 0; i < numbers.size(); ++i) {
        QWidget* owner = i == Model::kFileSizeLimit ? media : frames;
        m_numbers[i] = WithControlId(new QLineEdit(owner), numbers[i].control);
        m_numbers[i]->setValidator(digits);
        m_numbers[i]->setMaxLength(9);
        m_numbers[i]->setAlignment(Qt::AlignRight);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(numbers[i].before, owner));
        row->addWidget(m_numbers[i]);
        row->addWidget(new QLabel(numbers[i].after, owner));
        row->addStretch();
        if (i == Model::kFileSizeLimit)
            mediaLayout->addLayout(row, 1, 0, 1, 2);
        else
            framesLayout->addLayout(row, static_cast<int>(i) - 1, 0);
    }
    auto* note = new QLabel("Note: Early / Late Audio Packets Are Calculated Using The Jitter "
                            "Buffer Settings From The QoS Tab.",
                            frames);
    note->setWordWrap(true);
    framesLayout->addWidget(note, 2, 0);
    layout->addWidget(frames, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
}

void CSettingsPreferences::Load() {
    const bool quiet = g_QuietMode.load();
    const Model::Fields fields = Model::Load(Configuration, quiet);
    for (size_t i = 0; i < m_checks.size(); ++i)
        m_checks[i]->setChecked(fields.checks[i]);
    for (size_t i = 0; i < m_beginning.size(); ++i) {
        m_beginning[i]->setChecked(fields.beginning[i]);
        m_end[i]->setChecked(!fields.beginning[i]);
    }
    // A stored format that is neither leaves both buttons unchecked.
    m_mediaFormat->setExclusive(false);
    for (QAbstractButton* button : m_mediaFormat->buttons())
        button->setChecked(m_mediaFormat->id(button) == fields.mediaFormat);
    m_mediaFormat->setExclusive(true);
    for (size_t i = 0; i < m_numbers.size(); ++i)
        m_numbers[i]->setText(QString::fromStdString(fields.numbers[i]));
    m_reboot->setVisible(quiet);
    m_reboot->setChecked(fields.reboot);
}

CSettingsPreferencesModel::Fields CSettingsPreferences::Fields() const {
    Model::Fields fields;
    for (size_t i = 0; i < m_checks.size(); ++i)
        fields.checks[i] = m_checks[i]->isChecked();
    for (size_t i = 0; i < m_beginning.size(); ++i)
        fields.beginning[i] = m_beginning[i]->isChecked();
    const int format = m_mediaFormat->checkedId();
    fields.mediaFormat = format < 0 ? Model::kNoFormat : static_cast<Model::MediaFormat>(format);
    for (size_t i = 0; i < m_numbers.size(); ++i)
        fields.numbers[i] = m_numbers[i]->text().toStdString();
    fields.reboot = m_reboot->isChecked();
    return fields;
}

std::optional<SettingsRefusal> CSettingsPreferences::Check() const {
    return Model::Check(Fields());
}

void CSettingsPreferences::Store() {
    Model::Store(Fields(), Configuration, g_QuietMode.load());
}
