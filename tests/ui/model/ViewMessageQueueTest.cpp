#include "ui/model/ViewMessageQueue.h"

#include "core/ViewMessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Object {
    int number;
};

ViewMessage Message(unsigned id, const std::shared_ptr<Object>& object) {
    return ViewMessage{MessageTarget::MainView, id, 0, object, &typeid(Object)};
}

TEST(ViewMessageQueueTest, ABurstOfUpdatesOfOneObjectCostsOneRewrite) {
    int wakes = 0;
    CViewMessageQueue queue([&] { ++wakes; });
    auto a = std::make_shared<Object>(Object{1});
    auto b = std::make_shared<Object>(Object{2});
    EXPECT_TRUE(queue.Put(Message(UM_ADD_CALL, a)));
    for (int i = 0; i < 100; ++i) {
        queue.Put(Message(UM_UPDATE_CALL, a));
        queue.Put(Message(UM_UPDATE_CALL, b));
    }
    EXPECT_TRUE(queue.Put(Message(UM_CALL_SUCCESS, a)));
    // After another message of the object, an update counts again.
    EXPECT_TRUE(queue.Put(Message(UM_UPDATE_CALL, a)));
    EXPECT_EQ(wakes, 1);
    const auto batch = queue.Take(100);
    std::vector<unsigned> ids;
    for (const ViewMessage& m : batch)
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<unsigned>{UM_ADD_CALL, UM_UPDATE_CALL, UM_UPDATE_CALL,
                                          UM_CALL_SUCCESS, UM_UPDATE_CALL}));
    EXPECT_EQ(queue.GetCoalesced(), 198u);
    // Once taken, the next update is news again.
    EXPECT_TRUE(queue.Put(Message(UM_UPDATE_CALL, a)));
}

TEST(ViewMessageQueueTest, BatchesAreBoundedAndWakeForTheRest) {
    int wakes = 0;
    CViewMessageQueue queue([&] { ++wakes; });
    for (int i = 0; i < 10; ++i)
        queue.Put(Message(UM_ADD_CALL, std::make_shared<Object>(Object{i})));
    EXPECT_EQ(queue.Take(4).size(), 4u);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(queue.Take(100).size(), 6u);
    EXPECT_EQ(wakes, 2);
}

TEST(ViewMessageQueueTest, AClosedQueueTakesNothingAndLetsGoOfItsObjects) {
    CViewMessageQueue queue(nullptr);
    auto a = std::make_shared<Object>(Object{1});
    queue.Put(Message(UM_ADD_CALL, a));
    EXPECT_EQ(a.use_count(), 2); // the message shares the object while it waits
    queue.Close();
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_FALSE(queue.Put(Message(UM_ADD_CALL, a)));
    EXPECT_TRUE(queue.Take(10).empty());
}

TEST(ViewMessageQueueTest, ManyThreadsPostWhileOneTakes) {
    CViewMessageQueue queue(nullptr);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                queue.Put(Message(UM_ADD_CALL, std::make_shared<Object>(Object{i})));
        });
    size_t taken = 0;
    while (taken < 4000)
        taken += queue.Take(64).size();
    for (auto& poster : posters)
        poster.join();
    EXPECT_EQ(taken, 4000u);
}

} // namespace
