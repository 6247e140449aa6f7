#include "platform/MessageBus.h"

#include "tests/kit/RecordingSink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Call {
    int number = 0;
};
struct SipCall : Call {};

TEST(MessageBusTest, WithoutSinkMessagesAreDropped) {
    EXPECT_FALSE(MessageBus::HasSink());
    EXPECT_FALSE(MessageBus::PostViewMessage(1125, std::make_shared<Call>()));
    EXPECT_FALSE(MessageBus::PostFrameMessage(5026));
}

TEST(MessageBusTest, SinkReceivesTargetNumberArgumentAndObject) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    auto call = std::make_shared<Call>();
    call->number = 42;
    EXPECT_TRUE(MessageBus::PostViewMessage(1125, call));
    EXPECT_TRUE(MessageBus::PostViewMessage(1128, 17, call));
    EXPECT_TRUE(
        MessageBus::PostFrameMessage(4030, 5060, std::make_shared<std::string>("10.0.0.1")));
    EXPECT_TRUE(MessageBus::PostViewMessage(6025));

    auto messages = sink->Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(sink->Ids(), (std::vector<unsigned>{1125, 1128, 4030, 6025}));
    EXPECT_EQ(messages[0].target, MessageTarget::MainView);
    EXPECT_EQ(messages[0].wParam, 0);
    EXPECT_EQ(messages[0].Object<Call>(), call);
    EXPECT_EQ(messages[1].wParam, 17);
    EXPECT_EQ(messages[2].target, MessageTarget::MainFrame);
    EXPECT_EQ(messages[2].wParam, 5060);
    ASSERT_NE(messages[2].Object<std::string>(), nullptr);
    EXPECT_EQ(*messages[2].Object<std::string>(), "10.0.0.1");
    EXPECT_EQ(messages[3].object, nullptr);
    EXPECT_EQ(messages[3].Object<Call>(), nullptr);
    messages.clear();
    EXPECT_EQ(call.use_count(), 3); // the sink's two messages share the call
}

TEST(MessageBusTest, ObjectIsReadOnlyAsTheTypeItWasPostedAs) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    auto sip = std::make_shared<SipCall>();
    MessageBus::PostViewMessage(1125, sip);
    MessageBus::PostViewMessage(1125, std::shared_ptr<Call>(sip));
    auto messages = sink->Messages();
    EXPECT_EQ(messages[0].Object<Call>(), nullptr);
    EXPECT_EQ(messages[0].Object<SipCall>(), sip);
    EXPECT_EQ(messages[1].Object<Call>(), sip);
    EXPECT_EQ(messages[1].Object<std::string>(), nullptr);
}

TEST(MessageBusTest, ScopedSinkPutsThePreviousSinkBack) {
    auto outer = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installedOuter(outer);
    {
        auto inner = std::make_shared<testkit::RecordingSink>();
        ScopedViewMessageSink installedInner(inner);
        MessageBus::PostViewMessage(1);
        EXPECT_EQ(inner->Count(), 1u);
    }
    MessageBus::PostViewMessage(2);
    EXPECT_EQ(outer->Ids(), std::vector<unsigned>{2});
}

TEST(MessageBusTest, ManyThreadsPostAtOnce) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    std::vector<std::thread> posters;
    for (unsigned t = 0; t < 4; ++t) {
        posters.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                MessageBus::PostViewMessage(1000 + t, std::make_shared<int>(i));
        });
    }
    EXPECT_TRUE(sink->WaitForCount(2000));
    for (auto& poster : posters)
        poster.join();
    for (unsigned t = 0; t < 4; ++t)
        EXPECT_EQ(sink->Count(1000 + t), 500u);
}

} // namespace
