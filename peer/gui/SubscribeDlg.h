#pragma once

#include "peer/PeerObject.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

// "Subscriptions": the five event packages the local peer may subscribe to at the chosen remote
// peers, checked where it is subscribed now. OK collects the settings of the packages that
// carry some (alerts and alarms, watches, call summaries), for each peer or for the group, onto
// the peers, and leaves the checked packages in GetChosen; it never refuses.
class CSubscribeDlg : public QDialog {
public:
    // `current`: the packages the local peer is subscribed to at any of the peers.
    CSubscribeDlg(QWidget* parent, std::vector<CPeerObject::Handle> peers,
                  const std::vector<std::string>& current);

    QListWidget* List() const { return m_list; }
    const std::vector<std::string>& GetChosen() const { return m_chosen; }
    void accept() override;

private:
    // Whether the operator wants settings of each publisher (Yes) or one set for the group;
    // asked only with two or more peers.
    bool AskIndividual(const char* what) const;
    void CollectAlertSettings();
    void CollectWatchSettings();
    void CollectSummarySettings();

    std::vector<CPeerObject::Handle> m_peers;
    QListWidget* m_list = nullptr;
    std::vector<std::string> m_chosen;
};
