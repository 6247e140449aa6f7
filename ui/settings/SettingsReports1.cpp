#include "ui/settings/SettingsReports1.h"

#include "core/DirectoryPath.h"
#include "platform/UserPrompt.h"
#include "reports/ReportManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using ReportsModel = CSettingsReports1Model;

template <typename T>
T* Numbered(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CSettingsReports1::CSettingsReports1(QWidget* parent) : CSettingsPage("Reports", parent) {
    setObjectName("SettingsReports1");
    auto* layout = new QGridLayout(this);

    auto* settings = new QGroupBox("Report Settings", this);
    auto* settingsLayout = new QGridLayout(settings);
    m_list = Numbered(new QListWidget(settings), ReportsModel::kList);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    const auto texts = ReportsModel::RowTexts();
    for (int row = 0; row < ReportsPageSettings::kRowCount; ++row) {
        auto* item = new QListWidgetItem(texts[static_cast<size_t>(row)], m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, row);
    }
    // Every row in sight (a cut row's check box could not be ticked), and no wider than the
    // longest text, so the file name keeps the room.
    const QFontMetrics metrics = m_list->fontMetrics();
    const int indicator = m_list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    int widest = 0;
    for (const char* text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(text)));
    const int rowHeight = std::max(metrics.height(), indicator) + 1;
    m_list->setFixedSize(widest + indicator + 32, rowHeight * m_list->count() + 8);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    settingsLayout->addWidget(m_list, 0, 0, 5, 1);
    m_formatLabel = Numbered(new QLabel("Format:", settings), ReportsModel::kFormatLabel);
    m_format = Numbered(new QComboBox(settings), ReportsModel::kFormat);
    for (const char* item : ReportsModel::FormatItems())
        m_format->addItem(item);
    settingsLayout->addWidget(m_formatLabel, 0, 1);
    settingsLayout->addWidget(m_format, 0, 2, 1, 2);
    m_fileNameLabel = Numbered(new QLabel(" File Name:", settings), ReportsModel::kFileNameLabel);
    m_fileName = Numbered(new QLineEdit(settings), ReportsModel::kFileName);
    m_fileName->setMinimumWidth(280);
    m_browseFile = Numbered(new QPushButton("...", settings), ReportsModel::kBrowseFile);
    settingsLayout->addWidget(m_fileNameLabel, 1, 1);
    settingsLayout->addWidget(m_fileName, 1, 2);
    settingsLayout->addWidget(m_browseFile, 1, 3);
    m_hexDump = Numbered(new QCheckBox("Include Hex Decode", settings), ReportsModel::kHexDump);
    settingsLayout->addWidget(m_hexDump, 2, 1, 1, 3);
    m_intervalLabel = Numbered(new QLabel("Interval:", settings), ReportsModel::kIntervalLabel);
    m_interval = Numbered(new QLineEdit(settings), ReportsModel::kInterval);
    m_interval->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    m_interval->setMaxLength(10);
    m_seconds = Numbered(new QLabel("seconds", settings), ReportsModel::kSeconds);
    settingsLayout->addWidget(m_intervalLabel, 3, 1);
    settingsLayout->addWidget(m_interval, 3, 2);
    settingsLayout->addWidget(m_seconds, 3, 3);
    settingsLayout->setRowStretch(4, 1);
    settingsLayout->setColumnStretch(2, 1);
    layout->addWidget(settings, 0, 0);

    auto* limits = new QGroupBox("Report Limitations", this);
    auto* limitsLayout = new QGridLayout(limits);
    m_constraintLabel =
        Numbered(new QLabel("Constraints:", limits), ReportsModel::kConstraintLabel);
    m_constraint = Numbered(new QComboBox(limits), ReportsModel::kConstraint);
    for (const char* item : ReportsModel::ConstraintItems())
        m_constraint->addItem(item);
    limitsLayout->addWidget(m_constraintLabel, 0, 0);
    limitsLayout->addWidget(m_constraint, 0, 1);
    m_label1 = Numbered(new QLabel("Label 1", limits), ReportsModel::kLabel1);
    m_value = Numbered(new QLineEdit(limits), ReportsModel::kValue);
    m_label2 = Numbered(new QLabel("Label 2", limits), ReportsModel::kLabel2);
    m_hint = Numbered(new QLabel("Hint:", limits), ReportsModel::kHint);
    limitsLayout->addWidget(m_label1, 1, 0);
    limitsLayout->addWidget(m_value, 1, 1);
    limitsLayout->addWidget(m_label2, 1, 2);
    limitsLayout->addWidget(m_hint, 2, 0, 1, 3);
    limitsLayout->setColumnStretch(1, 1);
    layout->addWidget(limits, 1, 0);

    auto* preferences = new QGroupBox("Report Preferences", this);
    auto* preferencesLayout = new QGridLayout(preferences);
    m_overwritePrompt =
        Numbered(new QCheckBox("Warn before overwriting existing reports", preferences),
                 ReportsModel::kOverwritePrompt);
    m_uniqueNames = Numbered(new QCheckBox("Ensure Unique File Names", preferences),
                             ReportsModel::kUniqueNames);
    preferencesLayout->addWidget(m_overwritePrompt, 0, 0, 1, 3);
    preferencesLayout->addWidget(m_uniqueNames, 1, 0, 1, 3);
    preferencesLayout->addWidget(new QLabel("HTML Browser:", preferences), 2, 0);
    m_browser = Numbered(new QLineEdit(preferences), ReportsModel::kBrowser);
    m_browseBrowser = Numbered(new QPushButton("...", preferences), ReportsModel::kBrowseBrowser);
    preferencesLayout->addWidget(m_browser, 2, 1);
    preferencesLayout->addWidget(m_browseBrowser, 2, 2);
    preferencesLayout->setColumnStretch(1, 1);
    layout->addWidget(preferences, 2, 0);
    layout->setRowStretch(3, 1);

    for (QPushButton* browse : {m_browseFile, m_browseBrowser})
        browse->setMaximumWidth(browse->fontMetrics().horizontalAdvance("...") + 24);

    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelChangeReportList(); });
    connect(m_format, &QComboBox::activated, this, [this] { OnSelChangeFormat(); });
    connect(m_constraint, &QComboBox::activated, this, [this] { OnSelChangeConstraint(); });
    connect(m_browseFile, &QPushButton::clicked, this, [this] { OnBrowseReportFile(); });
    connect(m_browseBrowser, &QPushButton::clicked, this, [this] { OnBrowseHtmlBrowser(); });
}

void CSettingsReports1::Load() {
    m_settings = ReportsModel::Load(LocalReports());
    m_nCurrentReport = -1;
    m_restoring = true;
    for (int row = 0; row < ReportsPageSettings::kRowCount; ++row)
        m_list->item(row)->setCheckState(
            m_settings.rows[static_cast<size_t>(row)].ticked ? Qt::Checked : Qt::Unchecked);
    m_list->setCurrentRow(-1);
    m_restoring = false;
    m_overwritePrompt->setChecked(m_settings.overwritePrompt);
    m_uniqueNames->setChecked(m_settings.uniqueNames);
    m_browser->setText(Text(m_settings.browser));
    ShowReport(-1, false);
}

void CSettingsReports1::ShowReport(int row, bool ticked) {
    const ReportRowView view = ReportsModel::ShowRow(m_settings, row, ticked);
    m_shownEnabled = view.enabled;
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_formatLabel, m_format, m_fileNameLabel, m_fileName, m_browseFile})
        control->setVisible(view.fileShown);
    for (QWidget* control : std::initializer_list<QWidget*>{m_intervalLabel, m_interval, m_seconds})
        control->setVisible(view.intervalShown);
    m_hexDump->setVisible(view.hexDumpShown);
    m_constraintLabel->setVisible(view.constraintShown);
    m_constraint->setVisible(view.constraintShown);
    if (ReportsModel::IsSummaryRow(row)) {
        // Set only when a row is shown: ticking the shown row takes effect when it is shown
        // again.
        for (QWidget* control : std::initializer_list<QWidget*>{m_format, m_fileName, m_browseFile,
                                                                m_interval, m_constraint, m_value})
            control->setEnabled(view.enabled);
        m_format->setCurrentIndex(view.fields.format);
        m_fileName->setText(Text(view.fields.fileName));
        m_interval->setText(Text(view.fields.interval));
    }
    m_hexDump->setChecked(view.fields.hexDump);
    const int kind = view.constraintShown ? view.fields.constraint : 0;
    const int value =
        ReportsModel::IsSummaryRow(row)
            ? ReportsModel::StoredConstraintValue(m_settings.rows[static_cast<size_t>(row)], kind)
            : 0;
    ShowConstraint(kind, value);
}

void CSettingsReports1::ShowConstraint(int kind, int value) {
    m_constraint->setCurrentIndex(kind);
    const ReportConstraintView view = ReportsModel::ShowConstraint(kind, value);
    for (QWidget* control : std::initializer_list<QWidget*>{m_label1, m_value, m_label2, m_hint})
        control->setVisible(view.visible);
    if (!view.visible)
        return;
    m_label1->setText(Text(view.label1));
    m_label2->setText(Text(view.label2));
    m_hint->setText(Text(view.hint));
    m_value->setText(Text(view.value));
}

ReportRowFields CSettingsReports1::Fields() const {
    ReportRowFields fields;
    const QListWidgetItem* item = m_nCurrentReport >= 0 ? m_list->item(m_nCurrentReport) : nullptr;
    fields.ticked = item != nullptr && item->checkState() == Qt::Checked;
    fields.enabled = m_shownEnabled;
    fields.format = m_format->currentIndex();
    fields.fileName = m_fileName->text().toStdString();
    fields.interval = m_interval->text().toStdString();
    fields.constraint = m_constraint->currentIndex();
    fields.value = m_value->text().toStdString();
    fields.hexDump = m_hexDump->isChecked();
    return fields;
}

std::optional<SettingsRefusal> CSettingsReports1::Check() const {
    if (m_nCurrentReport < 0)
        return std::nullopt;
    return ReportsModel::Check(m_nCurrentReport, Fields(), LocalReports().GetReportDirectory());
}

bool CSettingsReports1::ConfirmShownRow() {
    const ReportRowFields fields = Fields();
    const std::string folder = ReportsModel::MissingFolder(m_nCurrentReport, fields);
    if (!folder.empty()) {
        if (UserPrompt::MessageBox(
                "The specified path does not exist.\nWould you like to create this directory now?",
                "Create New Directory", PromptButtons::YesNo,
                PromptIcon::Question) != PromptAnswer::Yes ||
            CreateDirectoryPath(folder) == 0) {
            m_fileName->setFocus();
            return false;
        }
    }
    if (ReportsModel::AsksToOverwriteEndpointReport(m_settings, m_nCurrentReport, fields) &&
        UserPrompt::MessageBox("The Endpoint Report already exists.\nDo you want to overwrite "
                               "this report?",
                               "Please Confirm", PromptButtons::YesNo,
                               PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    ReportsModel::CommitRow(m_settings, m_nCurrentReport, fields);
    if (ReportsModel::IsSummaryRow(m_nCurrentReport)) {
        // The value as it was understood (5:0:0 comes back as 05:00:00).
        const ReportRowSettings& row = m_settings.rows[static_cast<size_t>(m_nCurrentReport)];
        const int kind = std::max(0, fields.constraint);
        ShowConstraint(kind, ReportsModel::StoredConstraintValue(row, kind));
    }
    return true;
}

bool CSettingsReports1::CommitShownRow() {
    if (m_nCurrentReport < 0)
        return true;
    if (const std::optional<SettingsRefusal> refusal = Check()) {
        UserPrompt::MessageBox(refusal->text, refusal->caption, PromptButtons::Ok, refusal->icon);
        if (QWidget* field = Control(refusal->field))
            field->setFocus();
        return false;
    }
    return ConfirmShownRow();
}

bool CSettingsReports1::Confirm() {
    return m_nCurrentReport < 0 || ConfirmShownRow();
}

void CSettingsReports1::TakeTicks() {
    // Each row's check box is its report's enabled flag (or its trace flag), shown or not.
    for (int row = 0; row < ReportsPageSettings::kRowCount; ++row)
        if (const QListWidgetItem* item = m_list->item(row))
            m_settings.rows[static_cast<size_t>(row)].ticked = item->checkState() == Qt::Checked;
}

void CSettingsReports1::Store() {
    TakeTicks();
    m_settings.overwritePrompt = m_overwritePrompt->isChecked();
    m_settings.uniqueNames = m_uniqueNames->isChecked();
    m_settings.browser = m_browser->text().toStdString();
    ReportsModel::Store(m_settings, LocalReports());
}

void CSettingsReports1::OnSelChangeReportList() {
    if (m_restoring)
        return;
    const int row = m_list->currentRow();
    if (row == m_nCurrentReport)
        return;
    if (row < 0 || CommitShownRow()) {
        m_nCurrentReport = row;
        const QListWidgetItem* item = row >= 0 ? m_list->item(row) : nullptr;
        ShowReport(row, item != nullptr && item->checkState() == Qt::Checked);
        return;
    }
    // The refused row stays shown and selected.
    m_restoring = true;
    m_list->setCurrentRow(m_nCurrentReport);
    m_restoring = false;
}

void CSettingsReports1::OnSelChangeFormat() {
    const QString current = m_fileName->text();
    const QString renamed =
        Text(ReportsModel::NameForFormat(current.toStdString(), m_format->currentIndex()));
    if (renamed != current)
        m_fileName->setText(renamed);
}

void CSettingsReports1::OnSelChangeConstraint() {
    const int kind = m_constraint->currentIndex();
    const int value = ReportsModel::IsSummaryRow(m_nCurrentReport)
                          ? ReportsModel::StoredConstraintValue(
                                m_settings.rows[static_cast<size_t>(m_nCurrentReport)], kind)
                          : 0;
    ShowConstraint(kind, value);
}

void CSettingsReports1::OnBrowseReportFile() {
    QFileDialog dialog(this, "Report File");
    dialog.setObjectName("ReportFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"HTML Files (*.htm *.html)", "Text Files (*.txt)", "All Files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_fileName->setText(dialog.selectedFiles().front());
}

void CSettingsReports1::OnBrowseHtmlBrowser() {
    QFileDialog dialog(this, "HTML Browser");
    dialog.setObjectName("BrowserFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Executable Files (*)", "All Files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_browser->setText(dialog.selectedFiles().front());
}
