#include "peer/PeerFilter.h"

#include "peer/PeerTexts.h"

#include <array>
#include <utility>

namespace {

constexpr std::array kTypeBits = {
    std::pair{CPeerFilter::kVantoraTypes, static_cast<int>(PEER_TYPE_VANTORA)},
    std::pair{CPeerFilter::kPardexTypes, static_cast<int>(PEER_TYPE_PARDEX)},
    std::pair{CPeerFilter::kQuorinTypes, static_cast<int>(PEER_TYPE_QUORIN)},
    std::pair{CPeerFilter::kThirdPartyTypes, static_cast<int>(PEER_TYPE_THIRD_PARTY)},
};

} // namespace

bool CPeerFilter::Matches(const CPeerObject* group, const CPeerObject* peer) const {
    if (group == nullptr || peer == nullptr || peer == group || !group->IsMember(peer))
        return false;
    if (m_flags == kNoFilter)
        return true;
    if (m_flags == kLikeTypesOnly)
        return peer->GetType() == group->GetType();
    for (const auto& [bit, type] : kTypeBits) {
        if ((m_flags & bit) != 0 && peer->GetType() == type)
            return true;
    }
    return false;
}

int CPeerFilter::Apply(const CPeerObject* group) {
    m_shown.clear();
    if (group == nullptr)
        return 0;
    for (const CPeerObject::Handle& member : group->GetMembers()) {
        if (member && Matches(group, member.get()))
            m_shown.push_back(member);
    }
    return GetCount();
}

int CPeerFilter::Add(const CPeerObject* group, const CPeerObject::Handle& peer) {
    if (!Matches(group, peer.get()))
        return 0;
    for (const std::weak_ptr<CPeerObject>& shown : m_shown) {
        if (shown.lock() == peer)
            return 1;
    }
    m_shown.push_back(peer);
    return 1;
}

int CPeerFilter::Remove(const CPeerObject::Handle& peer) {
    if (!peer)
        return 0;
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it->lock() == peer) {
            m_shown.erase(it);
            return 1;
        }
    }
    return 0;
}

CPeerObject::Handle CPeerFilter::GetFirst(Position& position) const {
    position = 0;
    return GetNext(position);
}

CPeerObject::Handle CPeerFilter::GetNext(Position& position) const {
    // A peer the group let go since it was shown is stepped over.
    while (position < m_shown.size()) {
        if (CPeerObject::Handle peer = m_shown[position++].lock())
            return peer;
    }
    return nullptr;
}
