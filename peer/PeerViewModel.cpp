#include "peer/PeerViewModel.h"

#include "core/StringList.h"
#include "core/TextHelpers.h"
#include "peer/EventPackages.h"
#include "peer/PeerDialogRules.h"
#include "peer/PeerTexts.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <chrono>
#include <thread>

const std::array<CPeerViewModel::Column, CPeerViewModel::kColumnCount> CPeerViewModel::kColumns{{
    {"Name", 150, false},
    {"App Type", 60, false},
    {"Status", 80, false},
    {"Mode", 120, false},
    {"IP Address", 100, false},
    {"ID", 150, false},
    {"Max. Calls", 65, true},
    {"Curr. Calls", 65, true},
}};

std::array<std::string, CPeerViewModel::kColumnCount>
CPeerViewModel::RowTexts(const CPeerObject& peer) {
    std::string maxCalls;
    std::string calls;
    FormatThousandsString(peer.GetMaxCalls(), maxCalls);
    FormatThousandsString(peer.GetCalls(), calls);
    return {peer.GetDisplayName(),
            peer.GetTypeText(),
            peer.GetStatusText(),
            peer.GetModeText(),
            peer.GetContactAddress(),
            peer.GetId(),
            maxCalls,
            calls};
}

void CPeerViewModel::UpdateButtons(const std::vector<const CPeerObject*>& selected,
                                   const CPeerObject* local, int shownCount, Buttons& buttons) {
    if (!selected.empty()) {
        // Each selected peer sets what it decides; the one handled last wins.
        for (const CPeerObject* peer : selected) {
            if (peer->GetStatus() == PEER_STATUS_ONLINE) {
                buttons.configure = true;
                buttons.start = true;
                buttons.stop = false;
            } else if (peer->GetStatus() == PEER_STATUS_REMOTE) {
                buttons.configure = false;
                buttons.start = false;
                buttons.stop = true;
            }
            if (peer->IsTCPLink())
                buttons.removeWanPeers = true;
            // Aggregators and probes are neither configured nor driven from here.
            if (peer->GetType() == PEER_TYPE_AGGREGATOR || peer->GetType() == PEER_TYPE_PROBE) {
                buttons.configure = false;
                buttons.start = false;
                buttons.stop = false;
            }
        }
        buttons.sendMessage = true;
        buttons.subscriptions = true;
        buttons.networkTests = false;
    } else {
        buttons.configure = false;
        buttons.sendMessage = false;
        buttons.subscriptions = false;
        buttons.start = false;
        buttons.stop = false;
        buttons.networkTests = false;
        buttons.removeWanPeers = false;
    }
    if (local != nullptr) {
        CStringList texts;
        buttons.publications = local->GetSubscriptionTexts(texts) && !texts.IsEmpty();
        buttons.startAll = shownCount > 0;
        buttons.stopAll = local->GetRemoteCount() > 0;
    }
}

CPeerViewModel::CPeerViewModel(CPeerObject::Handle local) : m_local(std::move(local)) {}

void CPeerViewModel::RebuildList() {
    m_rows.clear();
    const CPeerObject::Handle local = GetLocalPeer();
    if (local) {
        m_filter.Apply(local.get());
        CPeerFilter::Position position = 0;
        for (auto peer = m_filter.GetFirst(position); peer; peer = m_filter.GetNext(position))
            m_rows.push_back(peer);
    }
    UpdateButtons({});
}

bool CPeerViewModel::AddPeer(const CPeerObject::Handle& peer) {
    const CPeerObject::Handle local = GetLocalPeer();
    if (!peer || !local || FindRow(peer.get()) || m_filter.Add(local.get(), peer) != 1)
        return false;
    m_rows.push_back(peer);
    return true;
}

bool CPeerViewModel::AddOrUpdatePeer(const CPeerObject::Handle& peer) {
    if (!peer)
        return false;
    if (!FindRow(peer.get()))
        return AddPeer(peer);
    // The row's texts are read from the peer whenever it is drawn.
    return true;
}

bool CPeerViewModel::RemovePeer(const CPeerObject::Handle& peer) {
    if (!peer)
        return false;
    if (const std::optional<size_t> row = FindRow(peer.get()))
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(*row));
    m_filter.Remove(peer);
    return true;
}

void CPeerViewModel::Synchronize() {
    const CPeerObject::Handle local = GetLocalPeer();
    std::erase_if(m_rows, [&](const std::weak_ptr<CPeerObject>& row) {
        const CPeerObject::Handle peer = row.lock();
        return !peer || !local || !local->IsMember(peer.get());
    });
    if (!local)
        return;
    for (const CPeerObject::Handle& member : local->GetMembers())
        if (!FindRow(member.get()) && m_filter.Matches(local.get(), member.get()))
            AddPeer(member);
}

void CPeerViewModel::DeleteRow(size_t row) {
    if (row < m_rows.size())
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
}

CPeerObject::Handle CPeerViewModel::GetRowPeer(size_t row) const {
    return row < m_rows.size() ? m_rows[row].lock() : nullptr;
}

std::optional<size_t> CPeerViewModel::FindRow(const CPeerObject* peer) const {
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (peer != nullptr && m_rows[row].lock().get() == peer)
            return row;
    return std::nullopt;
}

std::vector<CPeerObject::Handle> CPeerViewModel::GetPeers(const std::vector<size_t>& rows,
                                                          bool live) const {
    std::vector<size_t> ordered = rows;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    std::vector<CPeerObject::Handle> peers;
    for (const size_t row : ordered) {
        CPeerObject::Handle peer = GetRowPeer(row);
        if (peer && !(live && peer->GetStatus() == PEER_STATUS_DISCONNECTED))
            peers.push_back(std::move(peer));
    }
    return peers;
}

void CPeerViewModel::UpdateButtons(const std::vector<size_t>& selectedRows) {
    const std::vector<CPeerObject::Handle> peers = GetPeers(selectedRows, false);
    std::vector<const CPeerObject*> selected;
    for (const CPeerObject::Handle& peer : peers)
        selected.push_back(peer.get());
    const CPeerObject::Handle local = GetLocalPeer();
    UpdateButtons(selected, local.get(), m_filter.GetCount(), m_buttons);
}

std::vector<CPeerObject::Handle> CPeerViewModel::GetShownMembers() const {
    std::vector<CPeerObject::Handle> peers;
    const CPeerObject::Handle local = GetLocalPeer();
    if (!local)
        return peers;
    CPeerFilter::Position position = 0;
    for (auto peer = m_filter.GetFirst(position); peer; peer = m_filter.GetNext(position))
        if (local->IsMember(peer.get()))
            peers.push_back(peer);
    return peers;
}

std::string CPeerViewModel::CheckNewWanPeer(const std::string& address) const {
    const CPeerObject::Handle local = GetLocalPeer();
    if (!local)
        return std::string();
    if (address == local->GetAddress())
        return StrFormat("Add Peer Address : %s Is Your IP Address", address.c_str());
    for (const CPeerObject::Handle& member : local->GetMembers())
        if (member->GetContactAddress() == address)
            return StrFormat("Add Peer Address : %s Is Still In Your Peer List", address.c_str());
    return std::string();
}

std::string CPeerViewModel::WanPeerLine(const std::string& name, const std::string& address,
                                        int port) {
    return StrFormat("%s:%s:%d", name.c_str(), address.c_str(), port);
}

std::vector<std::string>
CPeerViewModel::CurrentSubscriptions(const CPeerObject& local,
                                     const std::vector<CPeerObject::Handle>& peers) {
    CStringList held;
    local.GetSubscriptions(held, peers);
    std::vector<std::string> packages;
    for (const std::string& package : held)
        if (std::find(packages.begin(), packages.end(), package) == packages.end())
            packages.push_back(package);
    return packages;
}

std::string CPeerViewModel::SubscriptionDocument(CPeerObject& local,
                                                 const CPeerObject::Handle& peer,
                                                 const std::string& package) {
    std::string document;
    if (package == kCallSummaryPackage || package == kErrorSummaryPackage)
        local.BuildCallSummarySubscription(document, peer.get());
    else if (package == kWatchSummaryPackage)
        local.BuildWatchSubscription(document, peer.get());
    else if (package == kAlertAlarmPackage)
        local.BuildAlertAlarmSubscription(document, peer.get());
    else
        local.BuildStatusXml(document);
    return document;
}

int CPeerViewModel::ChangeSubscriptions(CPeerObject& local,
                                        const std::vector<CPeerObject::Handle>& peers,
                                        const std::vector<std::string>& current,
                                        const std::vector<std::string>& chosen) {
    const std::vector<SubscriptionStep> steps = SubscriptionDiff(current, chosen);
    int sent = 0;
    for (const CPeerObject::Handle& peer : peers) {
        if (!peer || peer->GetStatus() == PEER_STATUS_DISCONNECTED)
            continue;
        for (const SubscriptionStep& step : steps) {
            const std::string document = SubscriptionDocument(local, peer, step.package);
            // What was asked for is recorded at the publisher's object, so that the next
            // dialog shows it and an unchecked package is ended.
            if (step.action == SubscriptionAction::End) {
                if (local.EndSubscription(step.package, document, peer) == 1) {
                    local.UnsubscribeAt(step.package, peer);
                    ++sent;
                }
            } else if (local.Subscribe(step.package, document, peer) == 1) {
                local.SubscribeAt(step.package, peer);
                ++sent;
            }
        }
    }
    return sent;
}

int CPeerViewModel::EndSubscriptions(CPeerObject& local,
                                     const std::vector<CPeerObject::Handle>& peers, int pauseMs) {
    const std::vector<std::string> held = CurrentSubscriptions(local, peers);
    if (held.empty())
        return 0;
    int sent = 0;
    for (const CPeerObject::Handle& peer : peers) {
        if (!peer || peer->GetStatus() == PEER_STATUS_DISCONNECTED)
            continue;
        for (const char* package : {kStatusPackage, kCallSummaryPackage, kErrorSummaryPackage,
                                    kWatchSummaryPackage, kAlertAlarmPackage}) {
            if (std::find(held.begin(), held.end(), package) == held.end())
                continue;
            if (local.EndSubscription(package, SubscriptionDocument(local, peer, package), peer) ==
                1) {
                local.UnsubscribeAt(package, peer);
                ++sent;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    return sent;
}

std::string CPeerViewModel::CheckConfigureSelection(const std::vector<CPeerObject::Handle>& peers) {
    for (const CPeerObject::Handle& peer : peers)
        if (peer->GetType() != peers.front()->GetType())
            return "You may only configure peers of the same application type in groups.\n"
                   "Please select only peers of a like type or individuals.";
    return std::string();
}
