// Real Skinny captures through the IPv4, TCP and Skinny layers, checked against tshark's view of
// the same files (testdata INDEX.md and `tshark -o rtp.heuristic_rtp:TRUE -z rtp,streams`).
#include "calls/AddressList.h"
#include "calls/Endpoint.h"
#include "calls/SkinnyCall.h"
#include "calls/SkinnyLayer.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerCodes.h"
#include "capture/TCPLayer.h"
#include "core/ViewMessages.h"
#include "tests/calls/CallsFixture.h"
#include "tests/capture/PcapFrames.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class SkinnyReplayTest : public testkit::CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        Configuration.SetReplayMode(true);
        SkinnyAddressList().ClearUnlocked();
        InstallSkinnyLayer();
    }
    void TearDown() override {
        SetTCPAnalyzer(FLOW_SKINNY, nullptr);
        SkinnyAddressList().ClearUnlocked();
        for (const auto& endpoint : EndpointList().GetOrder())
            EndpointList().Remove(endpoint->GetKey());
        CallsTest::TearDown();
    }

    void Replay(const char* name) {
        const auto frames = testkit::ReadPcapFrames(testkit::SharedTestData(name));
        ASSERT_FALSE(frames.empty()) << name;
        testkit::AnalyzeFrames(frames, flows);
    }

    // The Skinny calls announced to the view, by call reference.
    std::map<int, std::shared_ptr<CSkinnyCall>> AnnouncedCalls() const {
        std::map<int, std::shared_ptr<CSkinnyCall>> calls;
        for (const ViewMessage& message : sink->Messages()) {
            if (message.id != UM_ADD_CALL)
                continue;
            auto call = std::dynamic_pointer_cast<CSkinnyCall>(message.Object<CVoIPCall>());
            if (call)
                calls[call->GetCallReference()] = call;
        }
        return calls;
    }

    CAPOList flows;
};

TEST_F(SkinnyReplayTest, ThePhoneCallFollowsEachPhone) {
    Replay("ndpi__skinny.pcap");
    // tshark: the caller 192.168.195.58 goes off hook (19805770), dials 307, hears it ring and
    // connects; the called phone 192.168.195.50 rings, goes off hook (19805771) and connects.
    // The capture ends with both connected.
    const auto calls = AnnouncedCalls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_TRUE(calls.count(19805770));
    ASSERT_TRUE(calls.count(19805771));
    const CSkinnyCall& caller = *calls.at(19805770);
    const CSkinnyCall& called = *calls.at(19805771);
    EXPECT_EQ(caller.GetSourceAddress(), "192.168.195.58");
    EXPECT_EQ(caller.GetSourcePort(), 49399);
    EXPECT_EQ(caller.GetDestAddress(), "192.168.193.12");
    EXPECT_EQ(caller.GetDestPort(), 2000);
    EXPECT_EQ(called.GetSourceAddress(), "192.168.195.50");
    EXPECT_EQ(called.GetSourcePort(), 51532);
    for (const CSkinnyCall* call : {&caller, &called}) {
        EXPECT_EQ(call->GetState(), STATE_CONNECTED);
        EXPECT_EQ(call->GetStateText(), "Connected");
        EXPECT_FALSE(call->IsComplete());
        EXPECT_NE(call->GetStamp(CVoIPCall::STAMP_CONNECTED).GetTime(), 0);
    }
    EXPECT_EQ(SkinnyAddressList().GetCount(), 2u);
    EXPECT_EQ(SkinnyAddressList().Find("192.168.193.12::2000:192.168.195.58:49399").get(), &caller);
    EXPECT_EQ(SkinnyAddressList().Find("192.168.193.12::2000:192.168.195.50:51532").get(), &called);

    // Parties as tshark decodes them: the dialled number and the CallInfoV2 texts.
    EXPECT_EQ(caller.destId, "307");
    EXPECT_EQ(caller.sourceId, "321");
    EXPECT_EQ(caller.sourceName, "RIX Meeting Room");
    EXPECT_EQ(caller.destName, "Ervins Gailiss");
    EXPECT_NE(caller.GetDialTime().GetTime(), 0);
    EXPECT_NE(caller.GetStamp(CVoIPCall::STAMP_RINGING).GetTime(), 0);
    EXPECT_NE(caller.GetStamp(CVoIPCall::STAMP_INITIAL_RESPONSE).GetTime(), 0);

    // The conversation's two addresses (tshark: 192.168.195.58:32144 <-> 192.168.195.50:17718)
    // are each announced by both phones' calls and stay with the caller, whose call started
    // first: what its phone listens on carries the called phone's audio (destination side),
    // where it sends carries its own (source side). RTCP keys, one port up, go along.
    const struct {
        const char* address;
        int port;
        int mediaType;
    } conversation[] = {{"192.168.195.58", 32144, MEDIA_DEST_AUDIO},
                        {"192.168.195.50", 17718, MEDIA_SOURCE_AUDIO}};
    for (const auto& want : conversation) {
        SCOPED_TRACE(std::string(want.address) + ":" + std::to_string(want.port));
        EXPECT_EQ(RTPAddressList().FindByAddress(want.address, want.port).get(), &caller);
        EXPECT_EQ(RTCPAddressList().FindByAddress(want.address, want.port + 1).get(), &caller);
        const auto descriptor = calls.at(19805770)->FindRTPDescriptor(want.address, want.port);
        ASSERT_TRUE(descriptor);
        EXPECT_EQ(descriptor->GetMediaType(), want.mediaType);
    }
    // Each phone also copies both directions to the recorder at 192.168.193.24, under pass-through
    // parties of their own: those copies are no direction of the call and take no key.
    for (int port : {9395, 9396, 9399, 9400}) {
        EXPECT_FALSE(RTPAddressList().FindByAddress("192.168.193.24", port)) << port;
        EXPECT_FALSE(RTCPAddressList().FindByAddress("192.168.193.24", port + 1)) << port;
    }
    EXPECT_EQ(calls.at(19805771)->GetRTPKeyCount(), 1u); // its own address, taken over since
    // The media addresses each phone itself announced are those of its own side, and where it
    // was told to send is the other phone.
    EXPECT_EQ(calls.at(19805770)->media[CSipCall::CALLER_AUDIO].address, "192.168.195.58");
    EXPECT_EQ(calls.at(19805770)->media[CSipCall::CALLER_AUDIO].port, 32144);
    EXPECT_EQ(calls.at(19805771)->media[CSipCall::CALLER_AUDIO].address, "192.168.195.50");
    EXPECT_EQ(calls.at(19805771)->media[CSipCall::CALLER_AUDIO].port, 17718);
    EXPECT_EQ(calls.at(19805770)->media[CSipCall::CALLEE_AUDIO].address, "192.168.195.50");
    EXPECT_EQ(calls.at(19805770)->media[CSipCall::CALLEE_AUDIO].port, 17718);
    EXPECT_EQ(calls.at(19805771)->media[CSipCall::CALLEE_AUDIO].address, "192.168.195.58");
    EXPECT_EQ(calls.at(19805771)->media[CSipCall::CALLEE_AUDIO].port, 32144);

    // Every Skinny message of a call's phone from its off hook on is a row of the call; the
    // caller's first is the off hook that started it, bundled with six more in one segment.
    std::vector<std::string> rows;
    auto& callerRows = calls.at(19805770)->GetPacketRows();
    for (size_t i = 0; i < callerRows.GetCount(); ++i) {
        if (callerRows.At(i)->packetType == LAYER_SKINNY)
            rows.push_back(callerRows.At(i)->description);
    }
    ASSERT_GE(rows.size(), 7u);
    const std::vector<std::string> first(rows.begin(), rows.begin() + 7);
    EXPECT_EQ(first,
              (std::vector<std::string>{"CallState (offhook)", "SelectSoftkeys",
                                        "DisplayDynamicPromptStatusMessage", "ActivateCallPlane",
                                        "DialedNumber", "CallState (proceed)", "Unknown (0x14a)"}));
}

TEST_F(SkinnyReplayTest, EachPhoneIsAnEndpointOfItsOwnCall) {
    Replay("ndpi__skinny.pcap");
    const auto calls = AnnouncedCalls();
    ASSERT_EQ(calls.size(), 2u);
    // tshark: the caller 192.168.195.58 (00:1e:7a:26:74:75) dials 307 and CallInfoV2 names it
    // 321 "RIX Meeting Room"; the called phone 192.168.195.50 (00:1d:45:0c:65:63) answers as
    // 307. Both talk to the call manager 192.168.193.12.
    const struct {
        const char* key;
        int reference;
        const char* address;
        const char* mac;
        int placed;
        int received;
        int64_t discovered; // the call's start: the dialled number, the called phone's off hook
    } phones[] = {{"321", 19805770, "192.168.195.58", "001E7A267475", 1, 0, 1317801130},
                  {"307", 19805771, "192.168.195.50", "001D450C6563", 0, 1, 1317801134}};
    ASSERT_EQ(EndpointList().GetCount(), 2u);
    for (const auto& want : phones) {
        SCOPED_TRACE(want.key);
        const auto endpoint = EndpointList().Find(want.key);
        ASSERT_TRUE(endpoint);
        EXPECT_EQ(calls.at(want.reference)->GetSourceEndpoint(), endpoint);
        EXPECT_FALSE(calls.at(want.reference)->GetDestEndpoint());
        EXPECT_TRUE(endpoint->IsActive()); // both calls are still connected at the end
        EXPECT_EQ(endpoint->GetAddress(), want.address);
        EXPECT_EQ(endpoint->GetMACAddress(), want.mac);
        EXPECT_EQ(endpoint->GetRegisteredWith(), "192.168.193.12");
        EXPECT_EQ(endpoint->GetProtocol(), "Skinny");
        EXPECT_EQ(endpoint->GetPlaced(), want.placed);
        EXPECT_EQ(endpoint->GetReceived(), want.received);
        EXPECT_EQ(endpoint->GetDiscovered(), want.discovered);
    }
    EXPECT_EQ(sink->Count(UM_ADD_ENDPOINT), 2u);
}

TEST_F(SkinnyReplayTest, TheConferenceBridgeRegistrationMakesNoCall) {
    Replay("ndpi__sccp_hw_conf_register.pcapng");
    EXPECT_EQ(sink->Count(UM_ADD_CALL), 0u);
    EXPECT_EQ(SkinnyAddressList().GetCount(), 0u);
    EXPECT_EQ(RTPAddressList().GetCount(), 0u);
}

} // namespace
