#include "calls/SkinnyLayer.h"
#include "calls/AddressList.h"
#include "calls/Endpoint.h"
#include "calls/SkinnyCall.h"
#include "calls/SkinnyMessages.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using testkit::Seconds;

constexpr const char* kManager = "10.1.1.1";
constexpr const char* kPhone = "10.1.1.50";
constexpr int kPhonePort = 51532;
constexpr int kReference = 19805771;

void PutLe32(Bytes& out, size_t at, uint32_t value) {
    if (out.size() < at + 4)
        out.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutText(Bytes& out, size_t at, const std::string& text) {
    if (out.size() < at + text.size() + 1)
        out.resize(at + text.size() + 1, 0);
    std::memcpy(out.data() + at, text.data(), text.size());
}

// One message: header (length, version, identifier) and data.
Bytes Message(uint32_t id, const Bytes& data, uint32_t version = 0) {
    Bytes out;
    PutLe32(out, 0, static_cast<uint32_t>(data.size() + 4));
    PutLe32(out, 4, version);
    PutLe32(out, 8, id);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Ints(std::initializer_list<uint32_t> values) {
    Bytes out;
    size_t at = 0;
    for (uint32_t value : values) {
        PutLe32(out, at, value);
        at += 4;
    }
    return out;
}

Bytes CallState(uint32_t state, uint32_t reference = kReference) {
    return Message(Skinny::kCallState, Ints({state, 1, reference}));
}

Bytes Dialed(const std::string& number) {
    Bytes data(24, 0);
    PutText(data, 0, number);
    PutLe32(data, 24, 1);
    PutLe32(data, 28, kReference);
    return Message(Skinny::kDialedNumber, data);
}

// OpenReceiveChannelAck or StartMediaTransmission with an IPv4 address, in the old form or in
// the family form of protocol version 17 and later.
Bytes Media(uint32_t id, const uint8_t (&address)[4], uint32_t port, uint32_t version = 0,
            uint32_t family = 0) {
    Bytes data;
    const size_t at = id == Skinny::kOpenReceiveChannelAck ? 4 : 8;
    data.resize(at, 0);
    if (version >= Skinny::kFamilyAddressVersion) {
        PutLe32(data, at, family);
        data.insert(data.end(), address, address + 4);
        data.resize(at + 20, 0);
    } else {
        data.insert(data.end(), address, address + 4);
    }
    PutLe32(data, data.size(), port);
    PutLe32(data, data.size(), 99);
    return Message(id, data, version);
}

// CallInfo with the calling and the called party.
Bytes Info(const std::string& callingNumber, const std::string& callingName,
           const std::string& calledNumber, const std::string& calledName) {
    Bytes data(136, 0);
    PutText(data, 0, callingName);
    PutText(data, 40, callingNumber);
    PutText(data, 64, calledName);
    PutText(data, 104, calledNumber);
    PutLe32(data, 128, 1);
    PutLe32(data, 132, kReference);
    return Message(Skinny::kCallInfo, data);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class SkinnyLayerTest : public testkit::CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        SkinnyAddressList().ClearUnlocked();
    }
    void TearDown() override {
        SkinnyAddressList().ClearUnlocked();
        for (const auto& endpoint : EndpointList().GetOrder())
            EndpointList().Remove(endpoint->GetKey());
        CallsTest::TearDown();
    }

    static std::shared_ptr<CAPO> Flow(const std::string& source, int sourcePort,
                                      const std::string& dest, int destPort) {
        auto flow =
            std::make_shared<CAPO>(source, sourcePort, dest, destPort, 6, &DefaultPacketParameters);
        flow->SetType(FLOW_SKINNY);
        return flow;
    }

    short Feed(const std::shared_ptr<CAPO>& flow, const Bytes& payload, double time) {
        CPacket packet(payload.data(), payload.size());
        packet.SetCaptureTime(Seconds(time));
        packet.SetAdapterIndex(3);
        return SkinnyLayer(&packet, flow.get());
    }

    // The call manager's flow to the phone and the phone's flow back.
    std::shared_ptr<CAPO> toPhone = Flow(kManager, 2000, kPhone, kPhonePort);
    std::shared_ptr<CAPO> fromPhone = Flow(kPhone, kPhonePort, kManager, 2000);

    std::shared_ptr<CSkinnyCall> Call() const {
        return std::dynamic_pointer_cast<CSkinnyCall>(SkinnyAddressList().Find(
            std::string(kManager) + "::2000:" + kPhone + ":" + std::to_string(kPhonePort)));
    }
    std::vector<std::string> RowNames(CSkinnyCall& call) const {
        std::vector<std::string> names;
        for (size_t i = 0; i < call.GetPacketRows().GetCount(); ++i) {
            const std::optional<CPacketRow> row = call.GetPacketRows().At(i);
            if (row->packetType == LAYER_SKINNY)
                names.push_back(row->description);
        }
        return names;
    }
};

TEST_F(SkinnyLayerTest, GuardsReportProgramErrors) {
    const Bytes payload = CallState(1);
    CPacket packet(payload.data(), payload.size());
    EXPECT_EQ(SkinnyLayer(nullptr, toPhone.get()), 0);
    EXPECT_EQ(SkinnyLayer(&packet, nullptr), 0);
    EXPECT_EQ(log.Occurrences("Program Error 16 - A Packet Entered This Layer With A Null Object."),
              2);
    CAPO noParameters(kManager, 2000, kPhone, kPhonePort, 6, nullptr);
    noParameters.SetType(FLOW_SKINNY);
    EXPECT_EQ(SkinnyLayer(&packet, &noParameters), 0);
    EXPECT_EQ(log.Occurrences("Program Error 24 - A Packet Entered This Layer With A Packet "
                              "Parameter List Of NULL."),
              1);
    auto untyped = Flow(kManager, 2000, kPhone, kPhonePort);
    untyped->SetType(FLOW_UNTYPED);
    EXPECT_EQ(SkinnyLayer(&packet, untyped.get()), 0);
    EXPECT_EQ(log.Occurrences("Program Error 21 - A Packet Entered This Layer With An Incorrect "
                              "Type."),
              1);
    EXPECT_EQ(SkinnyAddressList().GetCount(), 0u);
}

TEST_F(SkinnyLayerTest, MessagesBeforeTheOffHookFindNoCallAndLeaveNoRows) {
    toPhone->AddPacket(CallState(4).data(), 24, LAYER_TCP_DATA, "TCP Data", kManager, 2000, kPhone,
                       kPhonePort, Seconds(1), 0);
    // The flow stays: it is the phone's connection, typed and in step.
    EXPECT_EQ(Feed(toPhone, Join({Message(0, {}), CallState(4)}), 1), 1);
    EXPECT_EQ(toPhone->GetPacketRows().GetCount(), 0u);
    EXPECT_EQ(SkinnyAddressList().GetCount(), 0u);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 0u);
    // Bytes that are no Skinny message at all let the flow go.
    EXPECT_EQ(Feed(toPhone, Bytes(20, 0xFF), 2), 0);
}

TEST_F(SkinnyLayerTest, OffHookStartsACallOnThePhoneSide) {
    EXPECT_EQ(Feed(toPhone, CallState(1), 10), 1);
    auto call = Call();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->GetCallReference(), kReference);
    EXPECT_EQ(call->GetSourceAddress(), kPhone);
    EXPECT_EQ(call->GetSourcePort(), kPhonePort);
    EXPECT_EQ(call->GetDestAddress(), kManager);
    EXPECT_EQ(call->GetDestPort(), 2000);
    EXPECT_EQ(call->GetState(), 2);
    EXPECT_EQ(call->GetStateText(), "Off hook");
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_ANSWER).GetTime(), Seconds(10).GetTime());
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 1u);
    EXPECT_EQ(toPhone->GetFirstUser(), call.get());
    EXPECT_EQ(RowNames(*call), std::vector<std::string>{"CallState (offhook)"});
    const std::optional<CPacketRow> row =
        call->GetPacketRows().At(call->GetPacketRows().GetCount() - 1);
    EXPECT_EQ(row->SourceAddress(), kManager);
    EXPECT_EQ(row->destPort, kPhonePort);
    EXPECT_EQ(row->adapterNumber, 3);
    EXPECT_EQ(row->bytes.size(), 24u);

    // The phone's own flow finds the call through the Skinny list and joins it.
    EXPECT_EQ(Feed(fromPhone, Message(Skinny::kOnHook, {}), 11), 1);
    EXPECT_EQ(fromPhone->GetFirstUser(), call.get());
    EXPECT_EQ(call->GetCallTerminator(), 0); // the phone that placed the call hung up
}

struct EndCase {
    const char* name;
    std::vector<uint32_t> states; // after the off hook
    int finalState;
    const char* finalText;
};

TEST_F(SkinnyLayerTest, OnHookEndsTheCallByWhatItReached) {
    const EndCase cases[] = {
        {"connected", {12, 3, 5}, STATE_COMPLETED, "Completed"},
        {"ringing", {12, 3}, STATE_NO_ANSWER, "No answer"},
        {"proceeding", {12}, 14, "Cancelled"},
        {"off hook only", {}, 14, "Cancelled"},
    };
    double time = 100;
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnyAddressList().ClearUnlocked();
        auto flow = Flow(kManager, 2000, kPhone, kPhonePort);
        Feed(flow, CallState(1), time);
        auto call = Call();
        ASSERT_TRUE(call);
        for (uint32_t state : c.states)
            Feed(flow, CallState(state), time += 1);
        Feed(flow, CallState(2), time += 1);
        EXPECT_EQ(call->GetState(), c.finalState);
        EXPECT_EQ(call->GetStateText(), c.finalText);
        EXPECT_TRUE(call->IsComplete());
        EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_END).GetTime(), Seconds(time).GetTime());
        EXPECT_EQ(SkinnyAddressList().GetCount(), 0u);
        EXPECT_EQ(RowNames(*call).back(), "CallState (onhook)");
        time += 10;
    }
    EXPECT_EQ(sink->Count(UM_CALL_SUCCESS), 4u);
}

TEST_F(SkinnyLayerTest, ASegmentOfSeveralMessagesDecodesEachOne) {
    // What a call manager sends when the phone dials: off hook, the dialled number, proceed.
    EXPECT_EQ(Feed(toPhone, Join({CallState(1), Dialed("307"), CallState(12)}), 20), 1);
    auto call = Call();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->GetState(), STATE_CONNECTING);
    EXPECT_EQ(call->GetStateText(), "Proceeding");
    EXPECT_EQ(call->destId, "307");
    EXPECT_EQ(call->GetLabel("307"), "Dest ID");
    EXPECT_EQ(call->GetDialTime().GetTime(), Seconds(20).GetTime());
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_START).GetTime(), Seconds(20).GetTime());
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_INITIAL_RESPONSE).GetTime(), Seconds(20).GetTime());
    // The dialled number starts the call afresh: the off hook's answer time is gone.
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_ANSWER).GetTime(), 0);
    EXPECT_EQ(RowNames(*call), (std::vector<std::string>{"CallState (offhook)", "DialedNumber",
                                                         "CallState (proceed)"}));

    Feed(toPhone, Join({CallState(3), CallState(5)}), 21);
    EXPECT_EQ(call->GetState(), STATE_CONNECTED);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_RINGING).GetTime(), Seconds(21).GetTime());
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_CONNECTED).GetTime(), Seconds(21).GetTime());
}

TEST_F(SkinnyLayerTest, AMessageCutBySegmentsWaitsForItsRest) {
    const Bytes whole = Join({CallState(1), Dialed("4711")});
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        SkinnyAddressList().ClearUnlocked();
        auto flow = Flow(kManager, 2000, kPhone, kPhonePort);
        EXPECT_EQ(Feed(flow, Bytes(whole.begin(), whole.begin() + cut), 30), 1);
        EXPECT_EQ(Feed(flow, Bytes(whole.begin() + cut, whole.end()), 31), 1);
        auto call = Call();
        ASSERT_TRUE(call);
        EXPECT_EQ(call->destId, "4711");
        EXPECT_EQ(RowNames(*call),
                  (std::vector<std::string>{"CallState (offhook)", "DialedNumber"}));
    }
}

TEST_F(SkinnyLayerTest, BytesOutOfStepAreStoredWholeAndTheStreamStartsOver) {
    Feed(toPhone, CallState(1), 40);
    auto call = Call();
    ASSERT_TRUE(call);
    // A length no message has, then the next segment in step again.
    Bytes garbage = Message(0x1234, Bytes(8, 0));
    PutLe32(garbage, 0, 0x7FFFFFFF);
    EXPECT_EQ(Feed(toPhone, Join({CallState(3), garbage}), 41), 1);
    EXPECT_EQ(Feed(toPhone, CallState(5), 42), 1);
    EXPECT_EQ(RowNames(*call),
              (std::vector<std::string>{"CallState (offhook)", "CallState (ringing)",
                                        "Unknown (0x1234)", "CallState (connected)"}));
    EXPECT_EQ(call->GetState(), STATE_CONNECTED);
}

TEST_F(SkinnyLayerTest, CallStatesOfAnotherCallAreStoredButChangeNothing) {
    Feed(toPhone, CallState(1), 50);
    auto call = Call();
    ASSERT_TRUE(call);
    Feed(toPhone, CallState(5, kReference + 1), 51);
    Feed(toPhone, CallState(2, kReference + 1), 52);
    EXPECT_EQ(call->GetState(), 2);
    EXPECT_FALSE(call->IsComplete());
    EXPECT_EQ(RowNames(*call).size(), 3u);
    // A second off hook reuses the call and keeps its reference.
    Feed(toPhone, CallState(1, kReference + 2), 53);
    EXPECT_EQ(call->GetCallReference(), kReference);
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 2u);
}

TEST_F(SkinnyLayerTest, MediaAddressesBecomeKeysOfTheirSide) {
    const uint8_t phone[4] = {10, 1, 1, 50};
    const uint8_t bridge[4] = {10, 1, 1, 24};
    Feed(toPhone, CallState(1), 60);
    auto call = Call();
    ASSERT_TRUE(call);
    // The phone tells where it listens: the calling side's keys, RTCP one port up.
    Feed(fromPhone, Media(Skinny::kOpenReceiveChannelAck, phone, 17718), 61);
    EXPECT_EQ(RTPAddressList().Find("10.1.1.50:17718"), call);
    EXPECT_EQ(RTCPAddressList().Find("10.1.1.50:17719"), call);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].address, "10.1.1.50");
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].port, 17718);
    auto descriptor = call->FindRTPDescriptor("10.1.1.50", 17718);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->GetMediaType(), MEDIA_DEST_AUDIO);
    EXPECT_EQ(log.Occurrences("OpenReceiveChannelAckMessage: Received media connection "
                              "information for: 10.1.1.50:17718"),
              1);
    EXPECT_EQ(log.Occurrences("OpenReceiveChannelAckMessage: Connecting media channel "
                              "10.1.1.50:17718 to source side of call-id '19805771' on "
                              "10.1.1.50:51532"),
              1);
    // The manager tells the phone where to send, in the family form of newer phones.
    Feed(toPhone, Media(Skinny::kStartMediaTransmission, bridge, 9400, 0x14), 62);
    EXPECT_EQ(RTPAddressList().Find("10.1.1.24:9400"), call);
    EXPECT_EQ(RTCPAddressList().Find("10.1.1.24:9401"), call);
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].address, "10.1.1.24");
    descriptor = call->FindRTPDescriptor("10.1.1.24", 9400);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->GetMediaType(), MEDIA_SOURCE_AUDIO);
    // An IPv6 family and a port beyond 16 bits give no key.
    Feed(toPhone, Media(Skinny::kStartMediaTransmission, bridge, 9500, 0x14, 1), 63);
    Feed(toPhone, Media(Skinny::kStartMediaTransmission, bridge, 0x10000 + 9600), 64);
    EXPECT_EQ(call->GetRTPKeyCount(), 2u);
    EXPECT_EQ(call->GetRTCPKeyCount(), 2u);
}

// The call manager's messages that name a media connection by its pass-through party: an
// OpenReceiveChannel, or a StartMediaTransmission to `address`:`port`.
Bytes OpenReceive(uint32_t party) {
    return Message(Skinny::kOpenReceiveChannel, Ints({kReference, party, 4, 20, 0, 0}), 0x14);
}
Bytes Transmit(const uint8_t (&address)[4], uint32_t port, uint32_t party) {
    Bytes message = Media(Skinny::kStartMediaTransmission, address, port, 0x14);
    PutLe32(message, Skinny::kHeaderSize + 4, party);
    return message;
}

TEST_F(SkinnyLayerTest, TransmissionsForkedUnderAnotherPartyTakeNoKey) {
    const uint8_t peer[4] = {10, 1, 1, 58};
    const uint8_t recorder[4] = {10, 1, 1, 24};
    Feed(toPhone, CallState(1), 60);
    auto call = Call();
    ASSERT_TRUE(call);
    // Before a receive channel nothing tells a copy from the conversation.
    Feed(toPhone, Transmit(recorder, 9390, 7), 61);
    EXPECT_EQ(RTPAddressList().Find("10.1.1.24:9390"), call);

    Feed(toPhone, OpenReceive(16777296), 62);
    EXPECT_EQ(call->GetReceivePassThrough(), 16777296u);
    // The recorder's copies of both directions, then the conversation's own transmission.
    Feed(toPhone, Transmit(recorder, 9399, 16777297), 63);
    Feed(toPhone, Join({Transmit(peer, 32144, 16777296), Transmit(recorder, 9400, 16777299)}), 64);
    for (int port : {9399, 9400}) {
        EXPECT_FALSE(RTPAddressList().FindByAddress("10.1.1.24", port)) << port;
        EXPECT_FALSE(RTCPAddressList().FindByAddress("10.1.1.24", port + 1)) << port;
    }
    EXPECT_EQ(RTPAddressList().Find("10.1.1.58:32144"), call);
    EXPECT_EQ(RTCPAddressList().Find("10.1.1.58:32145"), call);
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].address, "10.1.1.58");
    EXPECT_EQ(call->media[CSipCall::CALLEE_AUDIO].port, 32144);
    EXPECT_EQ(log.Occurrences("(pass-through party 16777299) is a copy of the call's audio"), 1);
    // Every message is a row of the call all the same.
    EXPECT_EQ(RowNames(*call).size(), 6u);
}

// Two phones in one conversation, each with its own call: which call each of the two media
// addresses ends with, whatever order the four announcements come in.
struct ConversationCase {
    const char* name;
    // Steps: 'c' the caller's phone says where it listens, 'C' the caller is told where to send;
    // 'd' and 'D' the same for the called phone.
    const char* steps;
};

void PrintTo(const ConversationCase& c, std::ostream* out) {
    *out << c.name;
}

class SkinnyConversationTest : public SkinnyLayerTest,
                               public testing::WithParamInterface<ConversationCase> {};

TEST_P(SkinnyConversationTest, BothDirectionsStayWithTheCallThatStartedFirst) {
    const uint8_t callerAddress[4] = {10, 1, 1, 58};
    const uint8_t calledAddress[4] = {10, 1, 1, 50};
    const auto callerToPhone = Flow(kManager, 2000, "10.1.1.58", 49399);
    const auto callerFromPhone = Flow("10.1.1.58", 49399, kManager, 2000);
    Feed(callerToPhone, CallState(1, kReference - 1), 1);
    Feed(toPhone, CallState(1), 2);
    const auto caller = std::dynamic_pointer_cast<CSkinnyCall>(
        SkinnyAddressList().Find("10.1.1.1::2000:10.1.1.58:49399"));
    const auto called = Call();
    ASSERT_TRUE(caller && called);
    ASSERT_LT(caller->GetSequence(), called->GetSequence());

    const int64_t rtcpChannels = g_AudioChannelsRtcp.load();
    double time = 3;
    for (const char* step = GetParam().steps; *step != '\0'; ++step, ++time) {
        switch (*step) {
        case 'c':
            Feed(callerFromPhone, Media(Skinny::kOpenReceiveChannelAck, callerAddress, 32144),
                 time);
            break;
        case 'C':
            Feed(callerToPhone, Media(Skinny::kStartMediaTransmission, calledAddress, 17718), time);
            break;
        case 'd':
            Feed(fromPhone, Media(Skinny::kOpenReceiveChannelAck, calledAddress, 17718), time);
            break;
        case 'D':
            Feed(toPhone, Media(Skinny::kStartMediaTransmission, callerAddress, 32144), time);
            break;
        }
    }
    // The caller hears the called phone on its own address and sends to the called phone's.
    const std::pair<const char*, int> expected[] = {{"10.1.1.58:32144", MEDIA_DEST_AUDIO},
                                                    {"10.1.1.50:17718", MEDIA_SOURCE_AUDIO}};
    for (const auto& [key, mediaType] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(RTPAddressList().Find(key), caller);
        const std::string address(key, std::string_view(key).find(':'));
        const int port = std::stoi(std::string(std::string_view(key).substr(address.size() + 1)));
        EXPECT_EQ(RTCPAddressList().FindByAddress(address, port + 1), caller);
        const auto descriptor = caller->FindRTPDescriptor(address, port);
        ASSERT_TRUE(descriptor);
        EXPECT_EQ(descriptor->GetMediaType(), mediaType);
    }
    // One RTCP channel per direction, however often its key changed hands.
    EXPECT_EQ(g_AudioChannelsRtcp.load() - rtcpChannels, 2);
    EXPECT_EQ(caller->GetRTCPKeyCount(), 2u);
    EXPECT_EQ(called->GetRTCPKeyCount(), 0u);
    // Both calls still know where their phones listen and send.
    EXPECT_EQ(called->media[CSipCall::CALLER_AUDIO].port, 17718);
    EXPECT_EQ(called->media[CSipCall::CALLEE_AUDIO].port, 32144);
}

INSTANTIATE_TEST_SUITE_P(Orders, SkinnyConversationTest,
                         testing::Values(ConversationCase{"CallerListensFirst", "cDdC"},
                                         ConversationCase{"CalledListensFirst", "dCcD"},
                                         ConversationCase{"ListeningBothFirst", "dcDC"},
                                         ConversationCase{"CalledAnnouncesAgain", "cDdCdD"}),
                         [](const testing::TestParamInfo<ConversationCase>& info) {
                             return info.param.name;
                         });

TEST_F(SkinnyLayerTest, AnOlderCallOnlyToldToSendThereGivesTheAddressUp) {
    // A call whose end was never seen was told to send to an address that a newer call's phone
    // now listens on: the phone that listens there has it.
    const uint8_t phone[4] = {10, 1, 1, 50};
    const auto staleToPhone = Flow(kManager, 2000, "10.1.1.77", 49000);
    Feed(staleToPhone, CallState(1, 1234), 1);
    Feed(staleToPhone, Media(Skinny::kStartMediaTransmission, phone, 17718), 2);
    const auto stale = RTPAddressList().Find("10.1.1.50:17718");
    ASSERT_TRUE(stale);
    Feed(toPhone, CallState(1), 3);
    Feed(fromPhone, Media(Skinny::kOpenReceiveChannelAck, phone, 17718), 4);
    EXPECT_EQ(RTPAddressList().Find("10.1.1.50:17718"), Call());
    EXPECT_EQ(RTCPAddressList().Find("10.1.1.50:17719"), Call());
}

TEST_F(SkinnyLayerTest, PartyTextsFromCallInfoAndCallInfoV2) {
    Feed(toPhone, CallState(1), 70);
    auto call = Call();
    ASSERT_TRUE(call);
    // CallInfoV2: eight integers, then the texts; only empty parties are filled.
    Bytes v2 = Ints({1, kReference, 2, 0, 0, 1, 0, 0});
    for (const char* text :
         {"321", "", "307", "307", "307", "", "", "", "", "RIX Meeting Room", "Ervins Gailiss"}) {
        const size_t at = v2.size();
        PutText(v2, at, text);
    }
    call->SetDestID("308");
    Feed(toPhone, Message(Skinny::kCallInfoV2, v2, 0x14), 71);
    EXPECT_EQ(call->sourceId, "321");
    EXPECT_EQ(call->destId, "308");
    EXPECT_EQ(call->sourceName, "RIX Meeting Room");
    EXPECT_EQ(call->destName, "Ervins Gailiss");
    EXPECT_EQ(call->GetLabel("rix meeting room"), "Src Name");
    EXPECT_EQ(RowNames(*call).back(), "Unknown (0x14a)");

    // CallInfo overwrites and records the answer; a message cut short reads what it holds.
    Bytes info(60, 0);
    PutText(info, 0, "Alice");
    PutText(info, 40, "1000");
    Feed(toPhone, Message(Skinny::kCallInfo, info), 72);
    EXPECT_EQ(call->sourceName, "Alice");
    EXPECT_EQ(call->sourceId, "1000");
    EXPECT_EQ(call->destId, "");
    EXPECT_EQ(call->destName, "");
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_ANSWER).GetTime(), Seconds(70).GetTime());
}

TEST_F(SkinnyLayerTest, CallInfoV2TextsStayInsideTheirWindow) {
    // Texts past the first 288 bytes of the data are not read; a long one is cut to 31.
    Bytes data = Ints({0, 0, 0, 0, 0, 0, 0, 0});
    PutText(data, 32, std::string(40, 'a'));
    data.resize(300, 'b');
    Skinny::Message message;
    message.id = Skinny::kCallInfoV2;
    message.data = data.data();
    message.dataSize = data.size();
    const Skinny::CallParties parties = Skinny::ReadCallInfoV2(message);
    EXPECT_EQ(parties.callingNumber, std::string(31, 'a'));
    EXPECT_EQ(parties.calledNumber, "");
    EXPECT_EQ(parties.callingName, "");
}

// The phone a call follows is its endpoint, keyed by the phone's own number: the calling party
// when it placed the call, the called party when it answered one.
struct StationCase {
    const char* name;
    std::vector<Bytes> messages; // after the off hook, one a second
    const char* key;             // "" when the call gives no endpoint
    int placed;
    int received;
};

void PrintTo(const StationCase& c, std::ostream* out) {
    *out << c.name;
}

class SkinnyStationTest : public SkinnyLayerTest,
                          public testing::WithParamInterface<StationCase> {};

TEST_P(SkinnyStationTest, ThePhoneIsTheCallsSourceEndpoint) {
    const StationCase& c = GetParam();
    toPhone->SetMACs("00:14:F2:E5:FC:42", "00:1E:7A:26:74:75");
    Feed(toPhone, CallState(1), 80);
    auto call = Call();
    ASSERT_TRUE(call);
    double time = 80;
    for (const Bytes& message : c.messages)
        Feed(toPhone, message, time += 1);
    EXPECT_FALSE(call->GetDestEndpoint());
    if (c.key[0] == '\0') {
        EXPECT_FALSE(call->GetSourceEndpoint());
        EXPECT_EQ(EndpointList().GetCount(), 0u);
        EXPECT_EQ(sink->Count(UM_ADD_ENDPOINT), 0u);
        return;
    }
    const auto endpoint = EndpointList().Find(c.key);
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(call->GetSourceEndpoint(), endpoint);
    EXPECT_TRUE(endpoint->IsActive());
    EXPECT_EQ(endpoint->GetID(), c.key);
    EXPECT_EQ(endpoint->GetAddress(), kPhone);
    EXPECT_EQ(endpoint->GetMACAddress(), "00:1E:7A:26:74:75");
    EXPECT_EQ(endpoint->GetRegisteredWith(), kManager);
    EXPECT_EQ(endpoint->GetProtocol(), "Skinny");
    EXPECT_EQ(endpoint->GetPlaced(), c.placed);
    EXPECT_EQ(endpoint->GetReceived(), c.received);
    EXPECT_EQ(endpoint->GetDiscovered(), call->GetStartTime());
    EXPECT_EQ(EndpointList().GetCount(), 1u);
    EXPECT_EQ(sink->Count(UM_ADD_ENDPOINT), 1u);

    // The on hook hands the call back: the phone is idle again, with the call counted.
    Feed(toPhone, CallState(2), time + 1);
    EXPECT_TRUE(call->IsComplete());
    EXPECT_FALSE(call->GetSourceEndpoint());
    EXPECT_FALSE(endpoint->IsActive());
    EXPECT_EQ(endpoint->GetSuccessful(), 1);
    EXPECT_EQ(endpoint->GetHistory().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SkinnyStationTest,
    testing::Values(
        StationCase{"dialled",
                    {Dialed("307"), CallState(12), Info("321", "Room", "307", "Ervins"),
                     CallState(3), CallState(5)},
                    "321",
                    1,
                    0},
        // The number comes before the direction: the endpoint waits for the ring back.
        StationCase{
            "ringing out", {Info("321", "Room", "307", "Ervins"), CallState(3)}, "321", 1, 0},
        StationCase{"ringing in",
                    {CallState(4), Info("321", "Room", "307", "Ervins"), CallState(5)},
                    "307",
                    0,
                    1},
        // Off hook to answer a ringing phone: the ring went before the call began.
        StationCase{"answered", {CallState(5), Info("321", "Room", "307", "Ervins")}, "307", 0, 1},
        StationCase{"no number yet", {Dialed("307"), CallState(12)}, "", 0, 0},
        StationCase{"no direction", {Info("321", "Room", "307", "Ervins")}, "", 0, 0}),
    [](const testing::TestParamInfo<StationCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(SkinnyLayerTest, APhoneInAnotherCallGetsNoSecondEndpointUntilItIsFree) {
    Feed(toPhone, Join({CallState(1), Dialed("307"), Info("321", "Room", "307", "Ervins")}), 90);
    auto first = Call();
    ASSERT_TRUE(first);
    const auto endpoint = EndpointList().Find("321");
    ASSERT_TRUE(endpoint);
    // The same number on a second phone connection while the first call goes on.
    auto otherManager = Flow(kManager, 2000, "10.1.1.51", 50000);
    Feed(otherManager, Join({CallState(1), Dialed("308"), Info("321", "Room", "308", "Bob")}), 91);
    auto second = std::dynamic_pointer_cast<CSkinnyCall>(
        SkinnyAddressList().Find(std::string(kManager) + "::2000:10.1.1.51:50000"));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->GetSourceEndpoint());
    EXPECT_EQ(endpoint->GetPlaced(), 1);

    // A new number dialled on the first call keeps its endpoint attached.
    Feed(toPhone, Dialed("309"), 92);
    EXPECT_EQ(first->GetSourceEndpoint(), endpoint);
    EXPECT_EQ(first->destId, "309");
    EXPECT_EQ(endpoint->GetPlaced(), 1);

    // Once the first call ends, the second call's next message attaches the endpoint.
    Feed(toPhone, CallState(2), 93);
    EXPECT_FALSE(endpoint->IsActive());
    Feed(otherManager, CallState(3), 94);
    EXPECT_EQ(second->GetSourceEndpoint(), endpoint);
    EXPECT_EQ(endpoint->GetPlaced(), 2);
}

} // namespace
