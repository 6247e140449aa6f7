#pragma once

#include "core/StringList.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CPeerObject;

// Which peers subscribed to which event package of one peer object: package name (exact,
// case-sensitive) to its subscribers in subscription order, each at most once. A package entry
// stays, even with no subscribers left, until RemoveAll. Nothing here expires.
//
// The subscribers are weak handles: the list never keeps a peer alive, and a peer that its
// group removed simply drops out of every answer. Additions and removals take the list's lock
// (waiting at most kLockTimeout); the readers run on the thread that owns the peer object.
class CSubscriptionList {
public:
    static constexpr int kLockTimeoutMs = 2000;

    // Makes an empty entry for every package of EventPackageList, in its order.
    CSubscriptionList();
    ~CSubscriptionList();
    CSubscriptionList(const CSubscriptionList&) = delete;
    CSubscriptionList& operator=(const CSubscriptionList&) = delete;

    // 1 when added; 0 when already subscribed, when the peer is gone or the lock was not had.
    int Add(const std::string& package, const std::shared_ptr<CPeerObject>& peer);
    // 1 when removed; 0 when the package or the peer was not there, or the lock was not had.
    int Remove(const std::string& package, const std::shared_ptr<CPeerObject>& peer);
    int IsSubscribed(const std::string& package, const std::shared_ptr<CPeerObject>& peer) const;
    void RemoveAll();

    // Appends "package:display name" for each live subscriber of each package of
    // EventPackageList, in order; true when `texts` is not empty afterwards (texts it held
    // before count too).
    bool GetSubscriptionTexts(CStringList& texts) const;
    // The live subscribers of one package, in order.
    std::vector<std::shared_ptr<CPeerObject>> GetSubscribers(const std::string& package) const;
    // The packages that list this peer.
    std::vector<std::string> GetSubscriptionsOf(const std::shared_ptr<CPeerObject>& peer) const;

    bool HasPackage(const std::string& package) const;
    size_t GetPackageCount() const;

private:
    using Subscribers = std::vector<std::weak_ptr<CPeerObject>>;

    static bool Holds(const Subscribers& list, const std::shared_ptr<CPeerObject>& peer);

    mutable std::timed_mutex m_lock;
    std::map<std::string, Subscribers> m_packages; // changed under m_lock
};
