// Which peers subscribed to which package: each once, in order, and never a peer that is gone.
#include "peer/SubscriptionList.h"

#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerObject.h"

#include <gtest/gtest.h>

namespace {

class SubscriptionListTest : public ::testing::Test {
protected:
    void SetUp() override { InstallPeerFabric(); }
    void TearDown() override { InstallPeerFabric(); }

    CPeerObject::Handle alice = CPeerObject::Create(nullptr, "a1", "127.0.0.2", "Alice");
    CPeerObject::Handle bob = CPeerObject::Create(nullptr, "b1", "127.0.0.3", "Bob");
};

TEST_F(SubscriptionListTest, APeerIsSubscribedOnceAndListedInOrder) {
    CSubscriptionList list;
    EXPECT_EQ(list.GetPackageCount(), AllEventPackages().size());
    EXPECT_EQ(list.Add(kStatusPackage, alice), 1);
    EXPECT_EQ(list.Add(kStatusPackage, alice), 0);
    EXPECT_EQ(list.Add(kStatusPackage, bob), 1);
    EXPECT_EQ(list.Add(kHeartbeatPackage, bob), 1);
    EXPECT_EQ(list.IsSubscribed(kStatusPackage, alice), 1);
    EXPECT_EQ(list.IsSubscribed(kHeartbeatPackage, alice), 0);

    CStringList texts;
    EXPECT_TRUE(list.GetSubscriptionTexts(texts));
    ASSERT_EQ(texts.GetCount(), 3u);
    EXPECT_EQ(texts[0], "brightwell.peer.status:Alice");
    EXPECT_EQ(texts[1], "brightwell.peer.status:Bob");
    EXPECT_EQ(texts[2], "brightwell.peer.heartbeat:Bob");
    EXPECT_EQ(list.GetSubscriptionsOf(bob),
              (std::vector<std::string>{kHeartbeatPackage, kStatusPackage}));
}

TEST_F(SubscriptionListTest, RemovingTheLastSubscriberKeepsThePackage) {
    CSubscriptionList list;
    EXPECT_EQ(list.Remove("never.added", alice), 0);
    EXPECT_EQ(list.Add("some.package", alice), 1);
    EXPECT_EQ(list.Remove("some.package", bob), 0);
    EXPECT_EQ(list.Remove("some.package", alice), 1);
    EXPECT_TRUE(list.HasPackage("some.package"));
    EXPECT_EQ(list.IsSubscribed("some.package", alice), 0);
    list.RemoveAll();
    EXPECT_EQ(list.GetPackageCount(), 0u);
}

TEST_F(SubscriptionListTest, TextsCountWhatTheCallersListHeldBefore) {
    CSubscriptionList list;
    CStringList texts;
    EXPECT_FALSE(list.GetSubscriptionTexts(texts));
    texts.AddTail("held before");
    EXPECT_TRUE(list.GetSubscriptionTexts(texts));
    EXPECT_EQ(texts.GetCount(), 1u);
}

// A peer that went away drops out of every answer instead of being read through a stale handle.
TEST_F(SubscriptionListTest, APeerThatIsGoneIsNoLongerListed) {
    CSubscriptionList list;
    EXPECT_EQ(list.Add(kStatusPackage, alice), 1);
    EXPECT_EQ(list.Add(kStatusPackage, bob), 1);
    bob.reset();
    CStringList texts;
    list.GetSubscriptionTexts(texts);
    ASSERT_EQ(texts.GetCount(), 1u);
    EXPECT_EQ(texts[0], "brightwell.peer.status:Alice");
    EXPECT_EQ(list.GetSubscribers(kStatusPackage).size(), 1u);
}

// Without the package list the list makes no entries and lists nothing, whatever is subscribed.
TEST_F(SubscriptionListTest, AnEmptyPackageListMakesNoEntriesAndNoTexts) {
    SetEventPackageList({});
    CSubscriptionList list;
    EXPECT_EQ(list.GetPackageCount(), 0u);
    EXPECT_EQ(list.Add(kStatusPackage, alice), 1);
    CStringList texts;
    EXPECT_FALSE(list.GetSubscriptionTexts(texts));
}

} // namespace
