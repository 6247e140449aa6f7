#include "peer/gui/SendMessageDlg.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSendMessageDlg::CSendMessageDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("SendMessageDlg");
    setWindowTitle("Send Instant Message");
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName("1137");
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* send = buttons->addButton("&Send", QDialogButtonBox::AcceptRole);
    send->setObjectName("1");
    send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 180);
    m_edit->setFocus();
}

bool CSendMessageDlg::eventFilter(QObject* watched, QEvent* event) {
    // The edit wants no Return: Enter sends, as the default button does; the lines of a
    // longer text wrap.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CSendMessageDlg::accept() {
    m_text = m_edit->toPlainText().toStdString();
    QDialog::accept();
}
