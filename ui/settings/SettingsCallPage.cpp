#include "ui/settings/SettingsCallPage.h"

#include "core/Configuration.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

using CallModel = CSettingsCallPageModel;

// The unit after a box, by box.
constexpr const char* kUnits[CallModel::kBoxCount] = {
    "",
    "",
    "seconds  (Zero To Disable)",
    "seconds  (Zero To Disable)",
    "seconds  (Zero To Disable)",
    "seconds  (Zero To Disable)",
    "seconds",
    "calls",
};

// The order of the rows on the page: the history before the hidden display time.
constexpr CallModel::Box kRowOrder[] = {CallModel::kMaxCalls,       CallModel::kMaxRegistrations,
                                        CallModel::kStartupTimeout, CallModel::kIdleBoth,
                                        CallModel::kIdleEither,     CallModel::kShutdownTimeout,
                                        CallModel::kCallHistory,    CallModel::kDisplayTime};

} // namespace

CSettingsCallPage::CSettingsCallPage(QWidget* parent) : CSettingsPage("Calls", parent) {
    setObjectName("SettingsCallPage");
    auto* layout = new QGridLayout(this);
    const auto rules = CallModel::Rules();
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    int line = 0;
    for (const CallModel::Box box : kRowOrder) {
        const CallModel::BoxRule& rule = rules[box];
        auto* label = new QLabel(rule.label, this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(rule.control));
        edit->setValidator(digits);
        edit->setMaxLength(10);
        auto* unit = new QLabel(kUnits[box], this);
        layout->addWidget(label, line, 0);
        layout->addWidget(edit, line, 1);
        layout->addWidget(unit, line, 2);
        // The display time is kept, and checked, without being shown.
        if (box == CallModel::kDisplayTime) {
            label->hide();
            edit->hide();
            unit->hide();
        }
        m_boxes[box] = edit;
        ++line;
    }
    layout->setRowStretch(line, 1);
}

void CSettingsCallPage::Load() {
    const CallModel::Fields fields = CallModel::Load(Configuration);
    for (size_t i = 0; i < fields.size(); ++i)
        m_boxes[i]->setText(QString::fromStdString(fields[i]));
}

CallModel::Fields CSettingsCallPage::Fields() const {
    CallModel::Fields fields;
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = m_boxes[i]->text().toStdString();
    return fields;
}

std::optional<SettingsRefusal> CSettingsCallPage::Check() const {
    return CallModel::Check(Fields());
}

void CSettingsCallPage::Store() {
    CallModel::Store(Fields(), Configuration);
}
