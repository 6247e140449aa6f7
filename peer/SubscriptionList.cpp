#include "peer/SubscriptionList.h"

#include "core/TimedLock.h"
#include "peer/EventPackages.h"
#include "peer/PeerObject.h"
#include "platform/StrFormat.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kLockTimeout = std::chrono::milliseconds(CSubscriptionList::kLockTimeoutMs);

bool SamePeer(const std::weak_ptr<CPeerObject>& held, const std::shared_ptr<CPeerObject>& peer) {
    return !held.owner_before(peer) && !peer.owner_before(held);
}

} // namespace

CSubscriptionList::CSubscriptionList() {
    for (const std::string& package : EventPackageList())
        m_packages.try_emplace(package);
}

CSubscriptionList::~CSubscriptionList() = default;

bool CSubscriptionList::Holds(const Subscribers& list, const std::shared_ptr<CPeerObject>& peer) {
    for (const std::weak_ptr<CPeerObject>& held : list) {
        if (SamePeer(held, peer))
            return true;
    }
    return false;
}

int CSubscriptionList::Add(const std::string& package, const std::shared_ptr<CPeerObject>& peer) {
    if (!peer)
        return 0;
    std::unique_lock lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return 0;
    Subscribers& list = m_packages[package];
    if (Holds(list, peer))
        return 0;
    list.push_back(peer);
    return 1;
}

int CSubscriptionList::Remove(const std::string& package,
                              const std::shared_ptr<CPeerObject>& peer) {
    if (!peer)
        return 0;
    std::unique_lock lock = LockOrWait(m_lock, kLockTimeout);
    if (!lock.owns_lock())
        return 0;
    const auto found = m_packages.find(package);
    if (found == m_packages.end())
        return 0;
    Subscribers& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (SamePeer(*it, peer)) {
            list.erase(it);
            return 1;
        }
    }
    return 0;
}

int CSubscriptionList::IsSubscribed(const std::string& package,
                                    const std::shared_ptr<CPeerObject>& peer) const {
    if (!peer)
        return 0;
    std::lock_guard lock(m_lock);
    const auto found = m_packages.find(package);
    return found != m_packages.end() && Holds(found->second, peer) ? 1 : 0;
}

void CSubscriptionList::RemoveAll() {
    std::lock_guard lock(m_lock);
    m_packages.clear();
}

bool CSubscriptionList::GetSubscriptionTexts(CStringList& texts) const {
    const std::vector<std::string> packages = EventPackageList();
    for (const std::string& package : packages) {
        for (const std::shared_ptr<CPeerObject>& peer : GetSubscribers(package))
            texts.AddTail(StrFormat("%s:%s", package.c_str(), peer->GetDisplayName().c_str()));
    }
    return !texts.IsEmpty();
}

std::vector<std::shared_ptr<CPeerObject>>
CSubscriptionList::GetSubscribers(const std::string& package) const {
    std::vector<std::shared_ptr<CPeerObject>> result;
    std::lock_guard lock(m_lock);
    const auto found = m_packages.find(package);
    if (found == m_packages.end())
        return result;
    for (const std::weak_ptr<CPeerObject>& held : found->second) {
        if (std::shared_ptr<CPeerObject> peer = held.lock())
            result.push_back(std::move(peer));
    }
    return result;
}

std::vector<std::string>
CSubscriptionList::GetSubscriptionsOf(const std::shared_ptr<CPeerObject>& peer) const {
    std::vector<std::string> result;
    if (!peer)
        return result;
    std::lock_guard lock(m_lock);
    for (const auto& [package, list] : m_packages) {
        if (Holds(list, peer))
            result.push_back(package);
    }
    return result;
}

bool CSubscriptionList::HasPackage(const std::string& package) const {
    std::lock_guard lock(m_lock);
    return m_packages.count(package) != 0;
}

size_t CSubscriptionList::GetPackageCount() const {
    std::lock_guard lock(m_lock);
    return m_packages.size();
}
