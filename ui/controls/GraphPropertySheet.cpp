#include "ui/controls/GraphPropertySheet.h"

#include "platform/UserPrompt.h"
#include "ui/controls/ChartPainting.h"
#include "ui/model/GraphSheetRules.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLineEdit* MakeEdit(int controlId, const std::string& text, QWidget* parent) {
    auto* edit = new QLineEdit(ToQString(text), parent);
    edit->setObjectName(QString::number(controlId));
    return edit;
}

// The colours of the settings in the buttons' order.
std::array<ChartColor, CGraphPropertySheet::kColorCount> ColorsOf(const CGraphSettings& s) {
    return {s.graphBackColor, s.gridColor,    s.lineColor,    s.meterBackColor,
            s.barColor,       s.barBackColor, s.warningColor, s.errorColor};
}

} // namespace

CGraphPropertySheet::CGraphPropertySheet(const QString& caption, const CGraphSettings& settings,
                                         QWidget* parent)
    : QDialog(parent), m_settings(settings), m_colors(ColorsOf(settings)) {
    setObjectName("GraphPropertySheet");
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->addTab(MakeGeneralPage(settings), "General");
    m_pages->addTab(MakeScalesPage(settings), "Scales");
    m_pages->addTab(MakeColorsPage(), "Colors");
    layout->addWidget(m_pages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGraphPropertySheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGraphPropertySheet::reject);
    layout->addWidget(buttons);
}

QWidget* CGraphPropertySheet::MakeGeneralPage(const CGraphSettings& settings) {
    const GraphSheetTexts texts = MakeGraphSheetTexts(settings);
    auto* page = new QWidget(this);
    page->setObjectName("207");
    auto* form = new QFormLayout(page);
    m_title = MakeEdit(kGraphTitleEdit, texts.title, page);
    m_units = MakeEdit(kMeterUnitsEdit, texts.units, page);
    m_step = MakeEdit(kStepSizeEdit, texts.step, page);
    // The step edit takes digits only.
    m_step->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_step));
    form->addRow("Graph Title:", m_title);
    form->addRow("Meter Units:", m_units);
    form->addRow("Step Size:", m_step);
    return page;
}

QWidget* CGraphPropertySheet::MakeScalesPage(const CGraphSettings& settings) {
    const GraphSheetTexts texts = MakeGraphSheetTexts(settings);
    auto* page = new QWidget(this);
    page->setObjectName("208");
    auto* form = new QFormLayout(page);
    m_autoScaling = new QCheckBox("Auto Scaling", page);
    m_autoScaling->setObjectName(QString::number(kAutoScalingCheck));
    m_autoScaling->setChecked(texts.autoScaling);
    m_error = MakeEdit(kErrorLevelEdit, texts.errorLevel, page);
    m_warning = MakeEdit(kWarningLevelEdit, texts.warningLevel, page);
    m_low = MakeEdit(kLowValueEdit, texts.lowValue, page);
    m_high = MakeEdit(kHighValueEdit, texts.highValue, page);
    form->addRow(m_autoScaling);
    form->addRow("Error Level:", m_error);
    form->addRow("Warning Level:", m_warning);
    form->addRow("Low Value:", m_low);
    form->addRow("High Value:", m_high);
    return page;
}

QWidget* CGraphPropertySheet::MakeColorsPage() {
    auto* page = new QWidget(this);
    page->setObjectName("209");
    auto* layout = new QVBoxLayout(page);
    struct Button {
        int id;
        const char* text;
    };
    // In the order of the held colours.
    const Button buttons[kColorCount] = {{1072, "Background"}, {1073, "Grid"},  {1074, "Line"},
                                         {1075, "Background"}, {1076, "Bar"},   {1079, "Bar Back."},
                                         {1077, "Warnings"},   {1078, "Errors"}};
    auto* graph = new QGroupBox("Graph", page);
    auto* graphGrid = new QGridLayout(graph);
    auto* meter = new QGroupBox("Meter", page);
    auto* meterGrid = new QGridLayout(meter);
    for (int i = 0; i < kColorCount; ++i) {
        QGroupBox* group = i < 3 ? graph : meter;
        auto* button = new QPushButton(buttons[i].text, group);
        button->setObjectName(QString::number(buttons[i].id));
        const int place = i < 3 ? i : i - 3;
        (i < 3 ? graphGrid : meterGrid)->addWidget(button, place / 3, place % 3);
        connect(button, &QPushButton::clicked, this, [this, i] { ChooseColor(i); });
        m_colorButtons[static_cast<size_t>(i)] = button;
        SetHeldColor(i, m_colors[static_cast<size_t>(i)]);
    }
    layout->addWidget(graph);
    layout->addWidget(meter);
    return page;
}

QLineEdit* CGraphPropertySheet::Edit(int controlId) const {
    for (QLineEdit* edit : {m_title, m_units, m_step, m_error, m_warning, m_low, m_high})
        if (edit->objectName() == QString::number(controlId))
            return edit;
    return nullptr;
}

void CGraphPropertySheet::SetHeldColor(int index, ChartColor color) {
    m_colors[static_cast<size_t>(index)] = color;
    // The button wears its colour, so the page shows what it holds.
    QPushButton* button = m_colorButtons[static_cast<size_t>(index)];
    const QColor shown = ToQColor(color);
    button->setStyleSheet(QString("QPushButton { border: 2px solid %1; }").arg(shown.name()));
}

void CGraphPropertySheet::ChooseColor(int index) {
    const QColor chosen =
        QColorDialog::getColor(ToQColor(m_colors[static_cast<size_t>(index)]), this, windowTitle());
    if (chosen.isValid())
        SetHeldColor(index, FromQColor(chosen));
}

bool CGraphPropertySheet::TryAccept() {
    GraphSheetTexts texts;
    texts.title = m_title->text().toStdString();
    texts.units = m_units->text().toStdString();
    texts.step = m_step->text().toStdString();
    texts.autoScaling = m_autoScaling->isChecked();
    texts.errorLevel = m_error->text().toStdString();
    texts.warningLevel = m_warning->text().toStdString();
    texts.lowValue = m_low->text().toStdString();
    texts.highValue = m_high->text().toStdString();
    CGraphSettings chosen = m_settings;
    if (const std::optional<GraphFieldProblem> problem = ExchangeGraphSheet(texts, chosen)) {
        QLineEdit* field = Edit(problem->controlId);
        if (field != nullptr) {
            m_pages->setCurrentWidget(field->parentWidget());
            field->setFocus();
            field->selectAll();
        }
        UserPrompt::MessageBox(problem->message, "Vantora", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    const auto& c = m_colors;
    chosen.graphBackColor = c[0];
    chosen.gridColor = c[1];
    chosen.lineColor = c[2];
    chosen.meterBackColor = c[3];
    chosen.barColor = c[4];
    chosen.barBackColor = c[5];
    chosen.warningColor = c[6];
    chosen.errorColor = c[7];
    m_settings = chosen;
    return true;
}

void CGraphPropertySheet::accept() {
    if (TryAccept())
        QDialog::accept();
}
