// Which members of the group the peer view shows, by the filter's flags.
#include "peer/PeerFilter.h"

#include "peer/PeerTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PeerFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        group->SetType(PEER_TYPE_PARDEX);
        const int types[] = {PEER_TYPE_VANTORA,     PEER_TYPE_PARDEX, PEER_TYPE_QUORIN,
                             PEER_TYPE_THIRD_PARTY, PEER_TYPE_DAEMON, PEER_TYPE_THIRD_PARTY};
        int n = 0;
        for (const int type : types) {
            auto member = CPeerObject::Create(nullptr, ("m" + std::to_string(n++)).c_str());
            member->SetType(type);
            group->AddMember(member);
        }
    }

    std::vector<std::string> Shown(const CPeerFilter& filter) const {
        std::vector<std::string> ids;
        CPeerFilter::Position position = 0;
        for (auto peer = filter.GetFirst(position); peer; peer = filter.GetNext(position))
            ids.push_back(peer->GetId());
        return ids;
    }

    CPeerObject::Handle group = CPeerObject::Create(nullptr, "group");
};

TEST_F(PeerFilterTest, FlagsChooseTheShownMembersInGroupOrder) {
    struct FlagCase {
        int flags;
        std::vector<std::string> shown;
    };
    const FlagCase cases[] = {
        {0, {"m0", "m1", "m2", "m3", "m4", "m5"}},
        {16, {"m1"}},
        {17, {"m0"}}, // not "Like Types Only": bit 1 alone
        {1, {"m0"}},
        {2, {"m1"}},
        {4, {"m2"}},
        {8, {"m3", "m5"}},
        {1 + 8, {"m0", "m3", "m5"}},
        {32, {}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.flags);
        CPeerFilter filter;
        filter.SetFlags(c.flags);
        EXPECT_EQ(filter.Apply(group.get()), static_cast<int>(c.shown.size()));
        EXPECT_EQ(Shown(filter), c.shown);
    }
    CPeerFilter filter;
    EXPECT_EQ(filter.Apply(nullptr), 0);
    filter.AddFlags(4);
    filter.AddFlags(8);
    EXPECT_EQ(filter.GetFlags(), 12);
}

TEST_F(PeerFilterTest, OnlyMembersPassAndAddAndRemoveKeepTheListRight) {
    CPeerFilter filter;
    const auto stranger = CPeerObject::Create(nullptr, "x");
    EXPECT_FALSE(filter.Matches(group.get(), stranger.get()));
    EXPECT_FALSE(filter.Matches(nullptr, stranger.get()));
    EXPECT_EQ(filter.Add(group.get(), stranger), 0);

    const auto& members = group->GetMembers();
    EXPECT_EQ(filter.Add(group.get(), members[0]), 1);
    EXPECT_EQ(filter.Add(group.get(), members[0]), 1);
    EXPECT_EQ(filter.Add(group.get(), members[1]), 1);
    EXPECT_EQ(filter.Add(group.get(), members[2]), 1);
    EXPECT_EQ(filter.GetCount(), 3);
    EXPECT_EQ(filter.Remove(members[1]), 1);
    EXPECT_EQ(filter.Remove(members[2]), 1);
    EXPECT_EQ(filter.Remove(members[2]), 0);
    EXPECT_EQ(filter.Remove(nullptr), 0);
    EXPECT_EQ(Shown(filter), std::vector<std::string>{"m0"});

    // A member the group let go is no longer shown.
    filter.Apply(group.get());
    group->RemoveMember(members[5]);
    EXPECT_EQ(Shown(filter).size(), 5u);
}

} // namespace
