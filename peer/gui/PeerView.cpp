#include "peer/gui/PeerView.h"

#include "core/Log.h"
#include "core/ViewMessages.h"
#include "peer/PeerDialogRules.h"
#include "peer/PeerTexts.h"
#include "peer/gui/PeerAddDlg.h"
#include "peer/gui/PeerConfigDlg.h"
#include "peer/gui/PeerFilterDlg.h"
#include "peer/gui/PublicationsDlg.h"
#include "peer/gui/SendMessageDlg.h"
#include "peer/gui/SubscribeDlg.h"
#include "platform/MessageBus.h"
#include "platform/UserPrompt.h"
#include "shell/VantoraDoc.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

CPeerView::CPeerView(QWidget* parent, CVantoraDoc& document, CPeerObject::Handle local)
    : QDialog(parent, Qt::Window), m_document(document), m_model(std::move(local)) {
    setObjectName("PeerView");
    setWindowTitle("Peers");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(CPeerViewModel::IDC_PEER_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Grid lines; a style sheet on the items also takes over their selection, which is drawn
    // here the same whether the window is active or not.
    m_list->setStyleSheet("QTreeWidget::item { border-right: 1px solid palette(mid); "
                          "border-bottom: 1px solid palette(mid); }"
                          "QTreeWidget::item:selected { background: palette(highlight); "
                          "color: palette(highlighted-text); }");
    QStringList headings;
    for (const CPeerViewModel::Column& column : CPeerViewModel::kColumns)
        headings << column.heading;
    m_list->setHeaderLabels(headings);
    m_list->header()->setStretchLastSection(false);
    for (int column = 0; column < CPeerViewModel::kColumnCount; ++column) {
        m_list->setColumnWidth(column, CPeerViewModel::kColumns[column].width);
        if (CPeerViewModel::kColumns[column].rightAligned)
            m_list->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addWidget(m_list, 1);

    using M = CPeerViewModel;
    auto* grid = new QGridLayout;
    const struct {
        int id;
        const char* caption;
        void (CPeerView::*action)();
        int row;
        int column;
    } buttons[] = {
        {M::IDC_REFRESH, "&Refresh", &CPeerView::OnRefresh, 0, 0},
        {M::IDC_FILTER, "&Filter...", &CPeerView::OnFilter, 1, 0},
        {M::IDC_ADD_WAN_PEER, "&Add WAN Peer...", &CPeerView::OnAddWanPeer, 0, 1},
        {M::IDC_REMOVE_WAN_PEERS, "&Remove WAN Peers...", &CPeerView::OnRemoveWanPeers, 1, 1},
        {M::IDC_LOAD_WAN_PEERS, "&Load WAN Peers", &CPeerView::OnLoadWanPeers, 2, 1},
        {M::IDC_CONFIGURE, "&Configure...", &CPeerView::OnConfigure, 0, 2},
        {M::IDC_START, "&Start", &CPeerView::OnStart, 0, 3},
        {M::IDC_STOP, "Sto&p", &CPeerView::OnStop, 1, 3},
        {M::IDC_START_ALL, "Sta&rt All", &CPeerView::OnStartAll, 0, 4},
        {M::IDC_STOP_ALL, "St&op All", &CPeerView::OnStopAll, 1, 4},
        {M::IDC_SUBSCRIPTIONS, "Su&bscriptions", &CPeerView::OnSubscriptions, 0, 5},
        {M::IDC_PUBLICATIONS, "&Publications", &CPeerView::OnPublications, 1, 5},
        {M::IDC_SEND_MESSAGE, "Send &Message", &CPeerView::OnSendMessage, 2, 5},
        {M::IDC_NETWORK_TESTS, "&Network Tests", nullptr, 2, 4},
    };
    for (const auto& button : buttons) {
        QPushButton* made = AddButton(button.id, button.caption);
        grid->addWidget(made, button.row, button.column);
        if (button.action != nullptr)
            connect(made, &QPushButton::clicked, this, button.action);
    }
    // The stateful ones start disabled; Network Tests has no command and is never shown.
    for (const int id : {M::IDC_REMOVE_WAN_PEERS, M::IDC_CONFIGURE, M::IDC_START, M::IDC_STOP,
                         M::IDC_START_ALL, M::IDC_STOP_ALL, M::IDC_SUBSCRIPTIONS,
                         M::IDC_PUBLICATIONS, M::IDC_NETWORK_TESTS, M::IDC_SEND_MESSAGE})
        m_buttons.at(id)->setEnabled(false);
    m_buttons.at(M::IDC_NETWORK_TESTS)->hide();
    layout->addLayout(grid);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            UpdateButtons();
    });
    resize(960, 360);
    RebuildList();
}

QPushButton* CPeerView::AddButton(int id, const char* caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    m_buttons[id] = button;
    return button;
}

QPushButton* CPeerView::Button(int id) const {
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CPeerView::PeersChanged() {
    m_model.Synchronize();
    ShowRows();
}

void CPeerView::RebuildList() {
    m_model.RebuildList();
    ShowRows();
}

void CPeerView::ShowRows() {
    std::vector<const CPeerObject*> selected;
    for (const CPeerObject::Handle& peer : SelectedPeers(false))
        selected.push_back(peer.get());
    m_filling = true;
    bool same = static_cast<size_t>(m_list->topLevelItemCount()) == m_model.GetRowCount();
    for (size_t row = 0; same && row < m_model.GetRowCount(); ++row) {
        const CPeerObject::Handle peer = m_model.GetRowPeer(row);
        same = m_list->topLevelItem(static_cast<int>(row))->data(0, Qt::UserRole).value<void*>() ==
               static_cast<void*>(peer.get());
    }
    if (!same) {
        m_list->clear();
        for (size_t row = 0; row < m_model.GetRowCount(); ++row) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setData(0, Qt::UserRole,
                          QVariant::fromValue<void*>(m_model.GetRowPeer(row).get()));
        }
    }
    for (size_t row = 0; row < m_model.GetRowCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(row));
        const CPeerObject::Handle peer = m_model.GetRowPeer(row);
        if (!peer)
            continue;
        const auto texts = CPeerViewModel::RowTexts(*peer);
        for (int column = 0; column < CPeerViewModel::kColumnCount; ++column) {
            item->setText(column, QString::fromStdString(texts[column]));
            if (CPeerViewModel::kColumns[column].rightAligned)
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
        if (!same)
            item->setSelected(std::find(selected.begin(), selected.end(), peer.get()) !=
                              selected.end());
    }
    m_filling = false;
    UpdateButtons();
}

std::vector<size_t> CPeerView::SelectedRows() const {
    std::vector<size_t> rows;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        if (m_list->topLevelItem(row)->isSelected())
            rows.push_back(static_cast<size_t>(row));
    return rows;
}

std::vector<CPeerObject::Handle> CPeerView::SelectedPeers(bool live) const {
    std::vector<CPeerObject::Handle> peers;
    // The list's rows until it shows the model's again.
    for (const size_t row : SelectedRows()) {
        const void* shown =
            m_list->topLevelItem(static_cast<int>(row))->data(0, Qt::UserRole).value<void*>();
        for (size_t index = 0; index < m_model.GetRowCount(); ++index) {
            CPeerObject::Handle peer = m_model.GetRowPeer(index);
            if (peer && peer.get() == shown &&
                !(live && peer->GetStatus() == PEER_STATUS_DISCONNECTED))
                peers.push_back(std::move(peer));
        }
    }
    return peers;
}

void CPeerView::UpdateButtons() {
    m_model.UpdateButtons(SelectedRows());
    const CPeerViewModel::Buttons& state = m_model.GetButtons();
    using M = CPeerViewModel;
    m_buttons.at(M::IDC_REMOVE_WAN_PEERS)->setEnabled(state.removeWanPeers);
    m_buttons.at(M::IDC_NETWORK_TESTS)->setEnabled(state.networkTests);
    m_buttons.at(M::IDC_CONFIGURE)->setEnabled(state.configure);
    m_buttons.at(M::IDC_STOP_ALL)->setEnabled(state.stopAll);
    m_buttons.at(M::IDC_START_ALL)->setEnabled(state.startAll);
    m_buttons.at(M::IDC_PUBLICATIONS)->setEnabled(state.publications);
    m_buttons.at(M::IDC_STOP)->setEnabled(state.stop);
    m_buttons.at(M::IDC_START)->setEnabled(state.start);
    m_buttons.at(M::IDC_SUBSCRIPTIONS)->setEnabled(state.subscriptions);
    m_buttons.at(M::IDC_SEND_MESSAGE)->setEnabled(state.sendMessage);
}

void CPeerView::OnRefresh() {
    // The disconnected peers stay, and are asked for again; the others go until they are heard
    // of anew (they stay in the shown list meanwhile).
    for (size_t row = 0; row < m_model.GetRowCount();) {
        const CPeerObject::Handle peer = m_model.GetRowPeer(row);
        if (peer && peer->GetStatus() == PEER_STATUS_DISCONNECTED) {
            MessageBus::PostFrameMessage(PM_SEND_PEER_CONNECT, peer->GetContactPort(),
                                         std::make_shared<std::string>(peer->GetContactAddress()));
            ++row;
        } else {
            m_model.DeleteRow(row);
        }
    }
    ShowRows();
    m_document.RefreshPeers();
}

void CPeerView::OnFilter() {
    const int before = m_model.GetFilter().GetFlags();
    CPeerFilterDlg dialog(this, m_model.GetFilter());
    if (dialog.exec() == QDialog::Accepted && m_model.GetFilter().GetFlags() != before)
        RebuildList();
}

void CPeerView::OnAddWanPeer() {
    std::string name;
    std::string address;
    int port = 0;
    CPeerAddDlg dialog(this, name, address, port);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!address.empty()) {
        if (const std::string refusal = m_model.CheckNewWanPeer(address); !refusal.empty()) {
            LogError("%s", refusal.c_str());
            UserPrompt::MessageBox(refusal, "Configuration Error", PromptButtons::Ok,
                                   PromptIcon::Error);
            return;
        }
    }
    m_document.AddWanPeer(name, address, port);
}

void CPeerView::OnRemoveWanPeers() {
    const std::vector<CPeerObject::Handle> peers = SelectedPeers(false);
    const CPeerObject::Handle local = m_model.GetLocalPeer();
    if (peers.empty() || !local)
        return;
    for (const CPeerObject::Handle& peer : peers)
        m_model.RemovePeer(peer);
    // The publishers hear the end of what they were asked for, each given a moment for it.
    CPeerViewModel::EndSubscriptions(*local, peers, 50);
    m_document.RemoveWanPeers(*local, peers);
    ShowRows();
}

void CPeerView::OnLoadWanPeers() {
    m_document.LoadWanPeers();
}

void CPeerView::OnConfigure() {
    const std::vector<CPeerObject::Handle> peers = SelectedPeers(true);
    const CPeerObject::Handle local = m_model.GetLocalPeer();
    if (peers.empty() || !local)
        return;
    if (const std::string refusal = CPeerViewModel::CheckConfigureSelection(peers);
        !refusal.empty()) {
        UserPrompt::MessageBox(refusal, "Validation Error", PromptButtons::Ok,
                               PromptIcon::Information);
        return;
    }
    CPeerConfigDlg dialog(peers.front().get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (size_t i = 1; i < peers.size(); ++i) {
        peers[i]->SetMode(peers.front()->GetMode());
        peers[i]->SetCalls(peers.front()->GetCalls());
    }
    local->SendOpMode(peers);
    ShowRows();
}

void CPeerView::OnStart() {
    if (const CPeerObject::Handle local = m_model.GetLocalPeer())
        local->StartRemote(SelectedPeers(true));
    ShowRows();
}

void CPeerView::OnStop() {
    if (const CPeerObject::Handle local = m_model.GetLocalPeer())
        local->StopRemote(SelectedPeers(true));
    ShowRows();
}

void CPeerView::OnStartAll() {
    if (const CPeerObject::Handle local = m_model.GetLocalPeer())
        local->StartRemote(m_model.GetShownMembers());
    ShowRows();
}

void CPeerView::OnStopAll() {
    if (const CPeerObject::Handle local = m_model.GetLocalPeer())
        local->StopAllRemote();
    ShowRows();
}

void CPeerView::OnSubscriptions() {
    const std::vector<CPeerObject::Handle> peers = SelectedPeers(true);
    const CPeerObject::Handle local = m_model.GetLocalPeer();
    if (peers.empty() || !local)
        return;
    const std::vector<std::string> current = CPeerViewModel::CurrentSubscriptions(*local, peers);
    CSubscribeDlg dialog(this, peers, current);
    if (dialog.exec() != QDialog::Accepted)
        return;
    CPeerViewModel::ChangeSubscriptions(*local, peers, current, dialog.GetChosen());
}

void CPeerView::OnPublications() {
    const CPeerObject::Handle local = m_model.GetLocalPeer();
    CPublicationsDlg dialog(local.get(), this);
    dialog.exec();
}

void CPeerView::OnSendMessage() {
    const std::vector<CPeerObject::Handle> peers = SelectedPeers(true);
    const CPeerObject::Handle local = m_model.GetLocalPeer();
    if (peers.empty() || !local)
        return;
    CSendMessageDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted || dialog.GetText().empty())
        return;
    local->SendMessage(dialog.GetText(), peers);
}

void CPeerView::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
}
