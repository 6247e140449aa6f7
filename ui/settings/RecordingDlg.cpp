#include "ui/settings/RecordingDlg.h"

#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "platform/UserPrompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

using RecordingModel = CRecordingDialogModel;

template <typename T>
T* Identified(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CRecordingDlg::CRecordingDlg(QWidget* parent, int captureMode)
    : QDialog(parent), m_captureMode(captureMode) {
    setObjectName("RecordingDlg");
    setWindowTitle("Recording Settings");
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("Filename:", this));
    m_fileName = Identified(new QLineEdit(this), RecordingModel::kFileName);
    m_fileName->setMinimumWidth(320);
    nameRow->addWidget(m_fileName, 1);
    m_browse = Identified(new QPushButton("...", this), RecordingModel::kBrowse);
    m_browse->setMaximumWidth(m_browse->fontMetrics().horizontalAdvance("...") + 24);
    nameRow->addWidget(m_browse);
    layout->addLayout(nameRow);

    auto* format = new QGroupBox("File Format", this);
    auto* formatLayout = new QHBoxLayout(format);
    m_vantora = Identified(new QRadioButton("Vantora", format), RecordingModel::kVantora);
    m_winPcap = Identified(new QRadioButton("WinPCap", format), RecordingModel::kWinPcap);
    auto* formats = new QButtonGroup(this);
    formats->addButton(m_vantora);
    formats->addButton(m_winPcap);
    formatLayout->addWidget(m_vantora);
    formatLayout->addWidget(m_winPcap);
    formatLayout->addStretch();
    format->setMinimumHeight(format->sizeHint().height());
    layout->addWidget(format);

    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    const auto numberBox = [this, digits](int id) {
        auto* edit = Identified(new QLineEdit(this), id);
        edit->setValidator(digits);
        edit->setMaxLength(9);
        edit->setMaximumWidth(90);
        return edit;
    };
    auto* limits = new QGridLayout;
    m_fileSize = numberBox(RecordingModel::kFileSize);
    limits->addWidget(new QLabel("Limit Each File Created To", this), 0, 0);
    limits->addWidget(m_fileSize, 0, 1);
    limits->addWidget(
        new QLabel("Megabytes Of Disk Space. (Zero Indicates Maximum File Size)", this), 0, 2);
    m_fileCount = numberBox(RecordingModel::kFileCount);
    limits->addWidget(new QLabel("Create A Maximum Of", this), 1, 0);
    limits->addWidget(m_fileCount, 1, 1);
    limits->addWidget(new QLabel("Files Before Recycling Them. (Zero Indicates No Limit)", this), 1,
                      2);
    // The buffer size is kept and checked without being shown.
    auto* bufferLabel =
        Identified(new QLabel("Buffer Size In Kilobytes", this), RecordingModel::kBufferLabel);
    m_bufferSize = numberBox(RecordingModel::kBufferSize);
    limits->addWidget(bufferLabel, 2, 0);
    limits->addWidget(m_bufferSize, 2, 1);
    bufferLabel->hide();
    m_bufferSize->hide();
    layout->addLayout(limits);

    m_autoReplay =
        Identified(new QCheckBox("Automatically Reload Recorded File When Complete", this),
                   RecordingModel::kAutoReplay);
    layout->addWidget(m_autoReplay);
    m_note = Identified(new QLabel("Note : In Record Only Mode, Minimal Network Statistics Are "
                                   "Displayed On The Graphical User Interface.",
                                   this),
                        RecordingModel::kNote);
    layout->addWidget(m_note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);

    const RecordingDialogView view = RecordingModel::Load(Configuration, m_captureMode);
    m_note->setVisible(view.noteShown);
    m_autoReplay->setVisible(view.reloadShown);
    m_autoReplay->setChecked(view.fields.autoReplay);
    m_fileName->setText(QString::fromStdString(view.fields.fileName));
    (view.fields.vantoraFormat ? m_vantora : m_winPcap)->setChecked(true);
    m_fileSize->setText(QString::fromStdString(view.fields.fileSize));
    m_fileCount->setText(QString::fromStdString(view.fields.fileCount));
    m_bufferSize->setText(QString::fromStdString(view.fields.bufferSize));

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_vantora, &QRadioButton::clicked, this, [this] { OnFormat(true); });
    connect(m_winPcap, &QRadioButton::clicked, this, [this] { OnFormat(false); });
    connect(m_fileCount, &QLineEdit::textChanged, this, [this] { OnFileCountChanged(); });
}

RecordingDialogFields CRecordingDlg::Fields() const {
    return {m_fileName->text().toStdString(),   m_vantora->isChecked(),
            m_fileSize->text().toStdString(),   m_fileCount->text().toStdString(),
            m_bufferSize->text().toStdString(), m_autoReplay->isChecked()};
}

void CRecordingDlg::OnFormat(bool vantora) {
    const QString current = m_fileName->text();
    const QString renamed =
        QString::fromStdString(RecordingModel::NameForFormat(current.toStdString(), vantora));
    if (renamed != current)
        m_fileName->setText(renamed);
}

void CRecordingDlg::OnFileCountChanged() {
    if (m_captureMode == CAPTURE_MODE_RECORD)
        m_autoReplay->setVisible(
            RecordingModel::ShowsReload(m_captureMode, m_fileCount->text().toStdString()));
}

void CRecordingDlg::OnBrowse() {
    QFileDialog dialog(this, "Recording File");
    dialog.setObjectName("RecordingFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Vantora Capture Files (*.Vora)",
                           "WinPCap Capture Files (*.pcap *.cap *.dat)", "All Files (*)"});
    // The dialog starts at the stored name, not at the text typed since.
    const QFileInfo stored(QString::fromStdString(Configuration.GetRecordingFilename()));
    if (stored.isAbsolute())
        dialog.setDirectory(stored.absolutePath());
    dialog.selectFile(stored.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_fileName->setText(dialog.selectedFiles().front());
}

void CRecordingDlg::accept() {
    const RecordingDialogFields fields = Fields();
    if (const std::optional<SettingsRefusal> refusal = RecordingModel::Check(fields)) {
        UserPrompt::MessageBox(refusal->text, refusal->caption, PromptButtons::Ok, refusal->icon);
        return;
    }
    const std::string question = RecordingModel::OverwriteQuestion(fields.fileName);
    if (!question.empty() &&
        UserPrompt::MessageBox(question, "Please Confirm", PromptButtons::YesNo,
                               PromptIcon::Question) != PromptAnswer::Yes)
        return;
    RecordingModel::Store(fields, Configuration);
    QDialog::accept();
}
