#pragma once

#include "peer/PeerObject.h"

#include <memory>
#include <vector>

// Which member peers of a group the peer view shows, by application type, and the peers that
// pass in the order the view shows them. Flags 0 show every member; exactly 16 the members of
// the group's own type; otherwise bit 1 type Vantora, 2 Pardex, 4 Quorin and 8 Third Party
// (other bits are ignored). The shown list holds weak handles: a member the group removed is
// no longer shown.
class CPeerFilter {
public:
    static constexpr int kNoFilter = 0;
    static constexpr int kLikeTypesOnly = 16;
    static constexpr int kVantoraTypes = 1;
    static constexpr int kPardexTypes = 2;
    static constexpr int kQuorinTypes = 4;
    static constexpr int kThirdPartyTypes = 8;

    using Position = size_t;

    bool Matches(const CPeerObject* group, const CPeerObject* peer) const;
    // Shows every member of the group that passes, in group order; the number shown.
    int Apply(const CPeerObject* group);
    // 1 when the peer passes (shown once, at the tail, when it was not shown yet).
    int Add(const CPeerObject* group, const CPeerObject::Handle& peer);
    // 1 when the peer was shown and is taken out.
    int Remove(const CPeerObject::Handle& peer);

    // The first shown peer, `position` left on the next; null when none.
    CPeerObject::Handle GetFirst(Position& position) const;
    CPeerObject::Handle GetNext(Position& position) const;

    int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    void AddFlags(int flags) { m_flags += flags; }
    int GetCount() const { return static_cast<int>(m_shown.size()); }

private:
    int m_flags = 0;
    std::vector<std::weak_ptr<CPeerObject>> m_shown;
};
