#include "peer/gui/SubscribeDlg.h"

#include "calls/QualityRollup.h"
#include "peer/EventPackages.h"
#include "peer/PeerDialogRules.h"
#include "peer/PeerTexts.h"
#include "peer/gui/PeerSummaryDlg.h"
#include "platform/StrFormat.h"
#include "platform/UserPrompt.h"
#include "ui/settings/MediaAlerts.h"
#include "ui/settings/WatchDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool IsAggregator(const CPeerObject& peer) {
    return peer.GetType() == PEER_TYPE_AGGREGATOR;
}

// One sheet with the media alerts page over a copy of the thresholds; true after OK, with the
// page's record in `thresholds`.
bool RunRemoteAlertSheet(QWidget* parent, const std::string& title, CAlarmThresholds& thresholds) {
    QDialog sheet(parent);
    sheet.setObjectName("RemoteAlertsSheet");
    sheet.setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(&sheet);
    auto* tabs = new QTabWidget(&sheet);
    auto* page = new CMediaAlerts(thresholds, IsVoiceQualityAvailable());
    tabs->addTab(page, page->Caption());
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        page->EnsureLoaded();
        if (const std::optional<SettingsRefusal> refusal = page->Check()) {
            page->ShowRefusal(*refusal);
            return;
        }
        page->Store();
        sheet.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    thresholds.Copy(page->Thresholds());
    return true;
}

std::vector<std::string> WatchEntries(const CStringList& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// The watch dialog in list mode over a copy of the entries; true after OK.
bool RunRemoteWatchDialog(QWidget* parent, std::vector<std::string>& entries) {
    CWatchDlg dialog(parent, &entries);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

CSubscribeDlg::CSubscribeDlg(QWidget* parent, std::vector<CPeerObject::Handle> peers,
                             const std::vector<std::string>& current)
    : QDialog(parent), m_peers(std::move(peers)) {
    setObjectName("SubscribeDlg");
    setWindowTitle("Subscriptions");
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName("1026");
    for (const std::string& package : SubscribablePackages()) {
        auto* item = new QListWidgetItem(QString::fromStdString(package), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool subscribed = std::find(current.begin(), current.end(), package) != current.end();
        item->setCheckState(subscribed ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list);
    // Neither changes what the dialog does.
    auto* form = new QFormLayout;
    auto* ttl = new QLineEdit(this);
    ttl->setObjectName("1027");
    ttl->setEnabled(false);
    form->addRow("TTL:", ttl);
    layout->addLayout(form);
    auto* defaults = new QCheckBox("Save as Defaults", this);
    defaults->setObjectName("1028");
    layout->addWidget(defaults);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CSubscribeDlg::AskIndividual(const char* what) const {
    if (m_peers.size() < 2)
        return false;
    return UserPrompt::MessageBox(what, "Individual or Group Settings", PromptButtons::YesNo,
                                  PromptIcon::Question) == PromptAnswer::Yes;
}

void CSubscribeDlg::CollectAlertSettings() {
    if (m_peers.empty())
        return;
    if (AskIndividual("You have selected more than one publisher of remote alerts and alarms.\n"
                      "Press YES to specify individual alert and alarm settings for each remote "
                      "publisher\nor NO to specify a single set for the group.")) {
        for (const CPeerObject::Handle& peer : m_peers) {
            if (IsAggregator(*peer))
                continue;
            CAlarmThresholds thresholds;
            thresholds.Copy(peer->GetAlarmThresholds());
            if (RunRemoteAlertSheet(
                    this,
                    StrFormat("Remote Alerts and Alarms for %s", peer->GetDisplayName().c_str()),
                    thresholds))
                peer->GetAlarmThresholds().Copy(thresholds);
        }
        return;
    }
    if (IsAggregator(*m_peers.front()))
        return;
    CAlarmThresholds thresholds;
    thresholds.Copy(m_peers.front()->GetAlarmThresholds());
    if (!RunRemoteAlertSheet(this, "Remote Alerts and Alarms", thresholds))
        return;
    for (const CPeerObject::Handle& peer : m_peers)
        peer->GetAlarmThresholds().Copy(thresholds);
}

void CSubscribeDlg::CollectWatchSettings() {
    if (m_peers.empty())
        return;
    if (AskIndividual("You have selected more than one publisher of remote watches.\n"
                      "Press YES to specify individual watch settings for each remote "
                      "publisher\nor NO to specify a single set for the group.")) {
        for (const CPeerObject::Handle& peer : m_peers) {
            if (IsAggregator(*peer))
                continue;
            std::vector<std::string> entries = WatchEntries(peer->GetWatchList());
            if (!RunRemoteWatchDialog(this, entries))
                continue;
            // Each publisher's list only grows: what the dialog removed stays.
            for (const std::string& entry : entries)
                if (!peer->GetWatchList().Contains(entry))
                    peer->GetWatchList().AddTail(entry);
        }
        return;
    }
    if (IsAggregator(*m_peers.front()))
        return;
    std::vector<std::string> entries = WatchEntries(m_peers.front()->GetWatchList());
    if (!RunRemoteWatchDialog(this, entries))
        return;
    for (const CPeerObject::Handle& peer : m_peers) {
        peer->GetWatchList().RemoveAll();
        for (const std::string& entry : entries)
            peer->GetWatchList().AddTail(entry);
    }
}

void CSubscribeDlg::CollectSummarySettings() {
    if (m_peers.empty())
        return;
    const auto settingsOf = [](const CPeerObject& peer) {
        return PeerSummarySettings{peer.GetCallStatusMode(), peer.GetCallStatusFrequency(),
                                   peer.GetCallStatusDepth()};
    };
    const auto store = [](CPeerObject& peer, const PeerSummarySettings& settings) {
        peer.SetCallStatusMode(settings.mode);
        peer.SetCallStatusFrequency(settings.interval);
        peer.SetCallStatusDepth(settings.depth);
    };
    if (AskIndividual("You have selected more than one publisher of remote call summaries.\n"
                      "Press YES to specify individual settings for each remote publisher\n"
                      "or NO to specify a single set for the group.")) {
        for (const CPeerObject::Handle& peer : m_peers) {
            if (IsAggregator(*peer))
                continue;
            CPeerSummaryDlg dialog(this, settingsOf(*peer));
            if (dialog.exec() == QDialog::Accepted)
                store(*peer, dialog.Settings());
        }
        return;
    }
    if (IsAggregator(*m_peers.front()))
        return;
    CPeerSummaryDlg dialog(this, settingsOf(*m_peers.front()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const CPeerObject::Handle& peer : m_peers)
        store(*peer, dialog.Settings());
}

void CSubscribeDlg::accept() {
    m_chosen.clear();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() != Qt::Checked)
            continue;
        const std::string package = m_list->item(row)->text().toStdString();
        // A settings dialog that is cancelled leaves the package chosen, the settings as they
        // were.
        if (package == kAlertAlarmPackage)
            CollectAlertSettings();
        else if (package == kWatchSummaryPackage)
            CollectWatchSettings();
        else if (package == kCallSummaryPackage)
            CollectSummarySettings();
        if (std::find(m_chosen.begin(), m_chosen.end(), package) == m_chosen.end())
            m_chosen.push_back(package);
    }
    QDialog::accept();
}
