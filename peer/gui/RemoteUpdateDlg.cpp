#include "peer/gui/RemoteUpdateDlg.h"

#include "peer/PeerDialogRules.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CRemoteUpdateDlg::CRemoteUpdateDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("RemoteUpdateDlg");
    setWindowTitle("Remote Software Update Scheduler");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("File:", this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QString::number(IDC_UPDATE_FILE));
    row->addWidget(m_file, 1);
    auto* browse = new QPushButton("...", this);
    browse->setObjectName(QString::number(IDC_UPDATE_BROWSE));
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName("1");
    m_ok->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_file, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_ok->setEnabled(RemoteUpdateFileAccepted(text.toStdString()));
    });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    resize(420, 100);
}

void CRemoteUpdateDlg::OnBrowse() {
    // Qt's own dialog, the same on every desktop; the working folder stays as it is.
    QFileDialog dialog(this, "Open");
    dialog.setObjectName("OpenFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({"Executable Files (*.exe)", "All Files (*)"});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_file->setText(dialog.selectedFiles().front());
}

void CRemoteUpdateDlg::accept() {
    if (!RemoteUpdateFileAccepted(m_file->text().toStdString()))
        return;
    m_path = m_file->text().toStdString();
    QDialog::accept();
}
