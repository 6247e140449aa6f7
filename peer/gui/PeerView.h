#pragma once

#include "peer/PeerViewModel.h"

#include <QDialog>

#include <map>
#include <vector>

class CVantoraDoc;
class QPushButton;
class QTreeWidget;

// "Peers": the peers the local peer knows, one row each, and the operator's actions on them.
// A window of its own beside the main frame (which keeps one and hands it every change of the
// peers, PeersChanged); its rows, buttons and checks are CPeerViewModel's, and every action goes
// to the local peer object or the document, which send the peer messages. Runs on the
// user-interface thread, which owns the peer objects.
class CPeerView : public QDialog {
public:
    // `local`: the peer whose members are listed (the document's local peer); null shows none.
    CPeerView(QWidget* parent, CVantoraDoc& document, CPeerObject::Handle local);

    CPeerViewModel& Model() { return m_model; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;

    // The rows follow the members as they are now, the texts the peers' state.
    void PeersChanged();
    // Every shown member anew (after a filter change).
    void RebuildList();
    // The rows selected, in row order.
    std::vector<size_t> SelectedRows() const;
    void UpdateButtons();

    void OnRefresh();
    void OnFilter();
    void OnAddWanPeer();
    void OnRemoveWanPeers();
    void OnLoadWanPeers();
    void OnConfigure();
    void OnStart();
    void OnStop();
    void OnStartAll();
    void OnStopAll();
    void OnSubscriptions();
    void OnPublications();
    void OnSendMessage();

protected:
    // Closing hides the view; the frame keeps it for the next "&Peer Details".
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* AddButton(int id, const char* caption);
    // The list shows the model's rows: rebuilt when the peers of the rows changed, else each
    // row's texts rewritten in place; the selection stays on the same peers.
    void ShowRows();
    std::vector<CPeerObject::Handle> SelectedPeers(bool live) const;

    CVantoraDoc& m_document;
    CPeerViewModel m_model;
    QTreeWidget* m_list = nullptr;
    std::map<int, QPushButton*> m_buttons;
    // Set while the list is filled, so that its selection signals are not the operator's.
    bool m_filling = false;
};
