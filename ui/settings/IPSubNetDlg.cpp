#include "ui/settings/IPSubNetDlg.h"

#include "calls/AddressFilterText.h"
#include "platform/UserPrompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CIPSubNetDlg::CIPSubNetDlg(QWidget* parent, const std::string& text)
    : QDialog(parent), m_text(text) {
    setObjectName("IPSubNetDlg");
    setWindowTitle("Enter an IP Address or Sub-Net Segment or an IP Address Range");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("IP Address or Sub-Net Segment or IP Address Range", this));
    m_edit = new QLineEdit(QString::fromStdString(text), this);
    m_edit->setObjectName("1133");
    layout->addWidget(m_edit);
    auto* examples =
        new QLabel("Examples :\n\n192.168                    =   Subnet Address     192.168.*.*\n\n"
                   "192.168.10               =   Subnet Address     192.168.10.*\n\n"
                   "192.168.10.1            =   IP Address             192.168.10.1\n\n"
                   "192.168.10.10 - 20   =   IP Address Range 192.168.10.10 to 192.168.10.20",
                   this);
    examples->setTextFormat(Qt::PlainText);
    layout->addWidget(examples);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_edit->setFocus();
}

void CIPSubNetDlg::accept() {
    const std::string typed = m_edit->text().toStdString();
    const std::string refusal = AddressFilterRefusal(typed);
    if (!refusal.empty()) {
        UserPrompt::MessageBox(refusal, "Validation Error", PromptButtons::Ok, PromptIcon::Error);
        m_edit->setFocus();
        return;
    }
    m_text = typed;
    QDialog::accept();
}
