#include "peer/gui/PeerConfigDlg.h"

#include "peer/PeerDialogRules.h"
#include "peer/PeerObject.h"
#include "peer/PeerTexts.h"
#include "peer/gui/PeerRefusalBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPeerConfigDlg::CPeerConfigDlg(CPeerObject* peer, QWidget* parent) : QDialog(parent), m_peer(peer) {
    setObjectName("PeerConfigDlg");
    setWindowTitle("Remote Peer Configuration");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QString::number(IDC_PEER_MODE));
    m_calls = new QLineEdit(this);
    m_calls->setObjectName(QString::number(IDC_PEER_CALLS));
    form->addRow("Mode:", m_mode);
    form->addRow("Calls:", m_calls);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (m_peer == nullptr)
        return;
    for (const int mode : PeerConfigModes(m_peer->GetType()))
        m_mode->addItem(QString::fromStdString(PeerModeText(mode)), mode);
    // The peer's mode is selected when the list offers it; none otherwise.
    m_mode->setCurrentIndex(m_mode->findText(QString::fromStdString(m_peer->GetModeText())));
    m_calls->setToolTip(QString("0 to %1").arg(m_peer->GetMaxCalls()));
}

void CPeerConfigDlg::accept() {
    if (m_peer == nullptr)
        return;
    std::optional<int> mode;
    if (m_mode->currentIndex() >= 0)
        mode = m_mode->currentData().toInt();
    int calls = 0;
    if (const std::optional<PeerRefusal> refusal =
            CheckPeerConfig(mode, m_calls->text().toStdString(), m_peer->GetMaxCalls(), calls)) {
        ShowPeerRefusal(*this, *refusal);
        return;
    }
    m_peer->SetMode(*mode);
    m_peer->SetCalls(calls);
    QDialog::accept();
}
