// A Skinny call imported from a capture through the whole analyzer as the program starts it:
// the start-up installs the Skinny layer behind the TCP layer, and the RTP analyzer finds the
// calls' streams through the media addresses the phones announced.
#include "calls/QualityRollup.h"
#include "calls/SkinnyCall.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/CallMediaChannels.h"
#include "media/RTP_Media_Channel.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class SkinnyImportTest : public HeadlessRunTest {
protected:
    SkinnyImportTest() : HeadlessRunTest(LOG_INFO) {}

    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
    }
    void TearDown() override { doc.StopAnalyzer(true); }

    // Imports the capture to its end and gives the Skinny calls announced to the view, by call
    // reference.
    std::map<int, std::shared_ptr<CSkinnyCall>> ImportCalls() {
        doc.ImportCaptureFile(testkit::SharedTestData("ndpi__skinny.pcap").string(), nullptr);
        EXPECT_GE(sink->Count(UM_IMPORT_EOF), 1u);
        doc.StopAnalyzer(false);
        std::map<int, std::shared_ptr<CSkinnyCall>> calls;
        for (const ViewMessage& message : sink->Messages()) {
            if (message.id != UM_ADD_CALL)
                continue;
            if (auto call = std::dynamic_pointer_cast<CSkinnyCall>(message.Object<CVoIPCall>()))
                calls[call->GetCallReference()] = call;
        }
        return calls;
    }
};

TEST_F(SkinnyImportTest, TheImportedPhoneCallShowsBothPhonesConnected) {
    const auto calls = ImportCalls();
    ASSERT_EQ(calls.size(), 2u);
    const CSkinnyCall& caller = *calls.at(19805770);
    const CSkinnyCall& called = *calls.at(19805771);
    EXPECT_EQ(caller.GetSourceAddress(), "192.168.195.58");
    EXPECT_EQ(called.GetSourceAddress(), "192.168.195.50");
    EXPECT_EQ(caller.destId, "307");
    for (const CSkinnyCall* call : {&caller, &called}) {
        EXPECT_EQ(call->GetStateText(), "Connected");
        EXPECT_EQ(call->GetProtocol(), 5);
    }
    // Where each phone said it listens (tshark: 192.168.195.58:32144 and 192.168.195.50:17718).
    EXPECT_EQ(caller.media[CSipCall::CALLER_AUDIO].address, "192.168.195.58");
    EXPECT_EQ(caller.media[CSipCall::CALLER_AUDIO].port, 32144);
    EXPECT_EQ(called.media[CSipCall::CALLER_AUDIO].address, "192.168.195.50");
    EXPECT_EQ(called.media[CSipCall::CALLER_AUDIO].port, 17718);
}

TEST_F(SkinnyImportTest, EachDirectionOfTheConversationIsOneStreamOfTheCaller) {
    const auto calls = ImportCalls();
    ASSERT_EQ(calls.size(), 2u);
    CSkinnyCall& caller = *calls.at(19805770);
    CSkinnyCall& called = *calls.at(19805771);

    // Both phones' calls, with their parties as the call manager showed them to each phone.
    EXPECT_EQ(caller.sourceId, "321");
    EXPECT_EQ(caller.sourceName, "RIX Meeting Room");
    EXPECT_EQ(caller.destId, "307");
    EXPECT_EQ(caller.destName, "Ervins Gailiss");
    EXPECT_EQ(called.sourceId, "321");
    EXPECT_EQ(called.destId, "307");

    // tshark -z rtp,streams: 192.168.195.58:32144 -> 192.168.195.50:17718 SSRC 0xF6BF57DC 36
    // packets, lost -18; the reverse, SSRC 0x7C1071E2, 33 packets, lost -16. The capture holds
    // most of these datagrams twice (the same frame seen on two ports of the mirror); like
    // tshark the analyzer counts every captured copy, and each copy counts as a duplicate,
    // hence the negative loss. Both calls announced both addresses; they stay with the caller,
    // whose call started first, so each direction is one stream of it and never restarts.
    const struct {
        const char* side;
        const CRTP_Media_Channel* stream;
        const char* source;
        int sourcePort;
        const char* dest;
        int destPort;
        uint32_t ssrc;
        uint64_t packets;
        int64_t lost;
    } expected[] = {
        {"source", CCallMediaChannels::Of(caller)->sourceAudio.get(), "192.168.195.58", 32144,
         "192.168.195.50", 17718, 0xF6BF57DC, 36, -18},
        {"destination", CCallMediaChannels::Of(caller)->destAudio.get(), "192.168.195.50", 17718,
         "192.168.195.58", 32144, 0x7C1071E2, 33, -16},
    };
    for (const auto& want : expected) {
        SCOPED_TRACE(want.side);
        ASSERT_NE(want.stream, nullptr);
        EXPECT_EQ(want.stream->sourceAddress, want.source);
        EXPECT_EQ(want.stream->sourcePort, want.sourcePort);
        EXPECT_EQ(want.stream->destAddress, want.dest);
        EXPECT_EQ(want.stream->destPort, want.destPort);
        EXPECT_EQ(want.stream->ssrc, want.ssrc);
        EXPECT_EQ(want.stream->packets, want.packets);
        EXPECT_EQ(want.stream->lostPackets, want.lost);
        EXPECT_EQ(want.stream->codecDescription, "G.711 Ulaw");
    }
    // The called phone's call keeps no stream of its own, so neither call looks one-way; the
    // recorder's copies (to 192.168.193.24) are streams of neither call.
    auto streamsWithPackets = [](const CSkinnyCall& call) {
        size_t count = 0;
        for (const CRTP_Media_Channel* stream : CCallMediaChannels::Of(call)->RtpChannels())
            count += stream != nullptr && stream->packets != 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(streamsWithPackets(caller), 2u);
    EXPECT_EQ(streamsWithPackets(called), 0u);

    // Both calls are still up when the capture ends: the caller is rated from its two streams
    // as they stand, the called phone's call has nothing to rate.
    const CallQualityScores running = CurrentQualityScores(caller);
    EXPECT_GT(running.media, 90);
    EXPECT_LE(running.media, 100);
    EXPECT_DOUBLE_EQ(running.overall, running.media); // no signalling delay to rate
    EXPECT_EQ(caller.GetOverallScore(), 0);           // a look changes nothing
    EXPECT_EQ(CurrentQualityScores(called).overall, 0);
}

} // namespace
