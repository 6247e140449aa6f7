#include "core/ActionItem.h"

#include "tests/kit/LogCapture.h"
#include "tests/core/RecordingReports.h"

#include <gtest/gtest.h>

namespace {

using testkit::RecordingReports;

// Answers every peer item with a fixed error number (0: sent).
class FixedPeerSender : public PeerMessageSender {
public:
    explicit FixedPeerSender(int error) : m_error(error) {}
    int WriteToPeer(const CActionItem& item) override {
        sent.push_back(item.GetText());
        return m_error;
    }
    std::vector<std::string> sent;

private:
    int m_error;
};

class ScopedPeerSender {
public:
    explicit ScopedPeerSender(PeerMessageSender* sender) { SetPeerMessageSender(sender); }
    ~ScopedPeerSender() { SetPeerMessageSender(nullptr); }
};

CActionItem PeerItem() {
    return CActionItem(CActionItem::kWriteToPeer, nullptr, "NOTIFY sip:x SIP/2.0", "127.0.0.1",
                       5060, "brightwell.peer.status", "abc@127.0.0.1");
}

TEST(ActionItemTest, ReportCodesCallTheirOperation) {
    struct Case {
        int code;
        const char* call; // null: the item fails
    };
    const Case cases[] = {
        {0, "open 0 4"},   {5, "open 5 4"},   {11, "open 11 4"},  {12, nullptr},
        {14, "close 0"},   {20, "close 6"},   {25, "close 11"},   {26, nullptr},
        {27, "restart 0"}, {33, "restart 6"}, {38, "restart 11"}, {39, nullptr},
        {40, "reset 0"},   {46, "reset 6"},   {51, "reset 11"},   {52, nullptr},
        {54, nullptr},     {60, nullptr},     {-1, nullptr},      {1000, nullptr},
    };
    for (const Case& c : cases) {
        RecordingReports reports;
        CActionItem item(c.code, &reports, 4);
        EXPECT_EQ(HandleActionItem(&item), c.call != nullptr) << c.code;
        if (c.call != nullptr)
            EXPECT_EQ(reports.Calls(), std::vector<std::string>{c.call}) << c.code;
        else
            EXPECT_TRUE(reports.Calls().empty()) << c.code;
    }
}

TEST(ActionItemTest, EveryCodeOfARangeReachesItsOwnReport) {
    const struct {
        int base;
        const char* verb;
    } ranges[] = {{0, "open"}, {14, "close"}, {27, "restart"}, {40, "reset"}};
    for (const auto& range : ranges) {
        for (int kind = 0; kind < kReportKindCount; ++kind) {
            RecordingReports reports;
            CActionItem item(range.base + kind, &reports);
            ASSERT_TRUE(HandleActionItem(&item));
            ASSERT_EQ(reports.Calls().size(), 1u);
            std::string expected = std::string(range.verb) + " " + std::to_string(kind);
            EXPECT_EQ(reports.Calls()[0].substr(0, expected.size()), expected);
        }
    }
}

TEST(ActionItemTest, LineSubCodesSelectTheirReport) {
    struct Case {
        int subCode;
        int kind; // -1: the item fails
    };
    const Case cases[] = {
        {0, 0},   {14, 0},  {1, 1},   {15, 1},  {2, 2},   {16, 2},  {3, 3},   {31, 3},
        {4, 4},   {17, 4},  {5, 5},   {18, 5},  {6, 6},   {32, 6},  {7, 7},   {33, 7},
        {8, 8},   {34, 8},  {9, 9},   {35, 9},  {10, 10}, {36, 10}, {19, 11}, {30, 11},
        {11, -1}, {12, -1}, {13, -1}, {20, -1}, {29, -1}, {37, -1}, {-1, -1},
    };
    for (const Case& c : cases) {
        RecordingReports reports;
        CActionItem item(CActionItem::kWriteReportLine, &reports, c.subCode, "a\tline");
        EXPECT_EQ(HandleActionItem(&item), c.kind >= 0) << c.subCode;
        if (c.kind >= 0)
            EXPECT_EQ(reports.Calls(),
                      std::vector<std::string>{"write " + std::to_string(c.kind) + " a\tline"})
                << c.subCode;
        else
            EXPECT_TRUE(reports.Calls().empty()) << c.subCode;
    }
}

TEST(ActionItemTest, NoReportManagerIsAnError) {
    testkit::ScopedLogCapture log;
    CActionItem item(0, nullptr);
    EXPECT_FALSE(HandleActionItem(&item));
    EXPECT_EQ(log.Count("HandleActionItem: Report Handle NULL."), 1);
    EXPECT_EQ(log.Count("@ HandleActionItem: Entering with action type 0"), 1);
}

TEST(ActionItemTest, NoItemFails) {
    testkit::ScopedLogCapture log;
    EXPECT_FALSE(HandleActionItem(nullptr));
    EXPECT_EQ(log.Count("@ HandleActionItem: Exiting unsuccessfully"), 1);
}

TEST(ActionItemTest, UnlistedCodesFailWithoutALine) {
    testkit::ScopedLogCapture log(LOG_DEBUG);
    RecordingReports reports;
    CActionItem item(52, &reports);
    EXPECT_FALSE(HandleActionItem(&item));
    EXPECT_TRUE(log.Texts().empty());
}

TEST(ActionItemTest, PeerItemWithoutSenderFailsQuietly) {
    testkit::ScopedLogCapture log;
    CActionItem item = PeerItem();
    EXPECT_FALSE(HandleActionItem(&item));
    EXPECT_EQ(log.Count("@ HandleActionItem: Entering @ write to peer"), 1);
    EXPECT_EQ(log.Count("@ CActionItem::WriteToPeer Checkpoint Charlie"), 1);
    EXPECT_EQ(log.Count("sending data to peer"), 0);
}

TEST(ActionItemTest, PeerItemGoesToTheInstalledSender) {
    testkit::ScopedLogCapture log;
    FixedPeerSender sender(0);
    ScopedPeerSender installed(&sender);
    CActionItem item = PeerItem();
    EXPECT_TRUE(HandleActionItem(&item));
    EXPECT_EQ(sender.sent, std::vector<std::string>{"NOTIFY sip:x SIP/2.0"});
}

TEST(ActionItemTest, PeerSendErrorIsLogged) {
    testkit::ScopedLogCapture log;
    FixedPeerSender sender(111);
    ScopedPeerSender installed(&sender);
    CActionItem item = PeerItem();
    item.SetPeerName("probe-2");
    EXPECT_FALSE(HandleActionItem(&item));
    EXPECT_EQ(log.Count("HandleActionItem: Error 111 sending data to peer 'probe-2' at "
                        "127.0.0.1:5060."),
              1);
}

TEST(ActionItemTest, ConstructorsSetTheirFields) {
    RecordingReports reports;
    CActionItem open(3, &reports, 1);
    EXPECT_EQ(open.GetType(), 3);
    EXPECT_EQ(open.GetValue(), 1);
    EXPECT_EQ(open.GetAttempts(), 0);
    EXPECT_EQ(open.GetReportManager(), &reports);

    CActionItem line(13, &reports, 31, "row");
    EXPECT_EQ(line.GetSubCode(), 31);
    EXPECT_EQ(line.GetText(), "row");
    EXPECT_EQ(line.GetValue(), 0);

    CActionItem peer = PeerItem();
    EXPECT_EQ(peer.GetType(), 53);
    EXPECT_EQ(peer.GetPeerAddress(), "127.0.0.1");
    EXPECT_EQ(peer.GetPeerPort(), 5060);
    EXPECT_EQ(peer.GetCallId(), "abc@127.0.0.1");
    EXPECT_EQ(peer.GetEventPackage(), "brightwell.peer.status");
    EXPECT_EQ(peer.GetPeerName(), "");
    EXPECT_EQ(peer.GetReportManager(), nullptr);

    CActionItem bare(53, nullptr, "text", "127.0.0.1", 1, "", "");
    EXPECT_EQ(bare.GetCallId(), "");
    EXPECT_EQ(bare.GetEventPackage(), "");
}

TEST(ActionItemTest, ItemsAreCounted) {
    const int64_t created = ReadCounter(InstanceCounter::ActionItemsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::ActionItemsDeleted);
    {
        CActionItem a(0, nullptr);
        CActionItem b = PeerItem();
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::ActionItemsCreated) - created, 2);
    EXPECT_EQ(ReadCounter(InstanceCounter::ActionItemsDeleted) - deleted, 2);
}

} // namespace
