#include "peer/gui/PeerAddDlg.h"

#include "core/Configuration.h"
#include "peer/PeerDialogRules.h"
#include "peer/gui/PeerRefusalBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPeerAddDlg::CPeerAddDlg(QWidget* parent, std::string& name, std::string& address, int& port)
    : QDialog(parent), m_name(name), m_address(address), m_port(port) {
    setObjectName("PeerAddDlg");
    setWindowTitle("Add Remote Peer");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto addField = [&](int id, const char* label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        form->addRow(label, edit);
        return edit;
    };
    m_nameEdit = addField(IDC_ADD_PEER_NAME, "Peer Name:");
    m_addressEdit = addField(IDC_ADD_PEER_ADDRESS, "Remote Peer IP Address Or FQDN:");
    m_portEdit = addField(IDC_ADD_PEER_PORT, "Remote Peer Port Number");
    // A numeric field: digits only, as many as the widest refused number needs.
    m_portEdit->setValidator(new QIntValidator(0, 999999, m_portEdit));
    m_portEdit->setText(QString::number(Configuration.GetCommandPort()));
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_nameEdit->setFocus();
}

QLineEdit* CPeerAddDlg::Field(int id) const {
    switch (id) {
    case IDC_ADD_PEER_NAME:
        return m_nameEdit;
    case IDC_ADD_PEER_ADDRESS:
        return m_addressEdit;
    case IDC_ADD_PEER_PORT:
        return m_portEdit;
    default:
        return nullptr;
    }
}

void CPeerAddDlg::accept() {
    int port = 0;
    const std::string name = m_nameEdit->text().toStdString();
    const std::string address = m_addressEdit->text().toStdString();
    if (const std::optional<PeerRefusal> refusal =
            CheckPeerAdd(name, address, m_portEdit->text().toStdString(), port)) {
        ShowPeerRefusal(*this, *refusal);
        return;
    }
    m_name = name;
    m_address = address;
    m_port = port;
    QDialog::accept();
}

void CPeerAddDlg::reject() {
    m_name.clear();
    m_address.clear();
    m_port = 0;
    QDialog::reject();
}
