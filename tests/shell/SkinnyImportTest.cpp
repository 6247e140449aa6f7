// A Skinny call imported from a capture through the whole analyzer as the program starts it:
// the start-up installs the Skinny layer behind the TCP layer.
#include "calls/SkinnyCall.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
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
};

TEST_F(SkinnyImportTest, TheImportedPhoneCallShowsBothPhonesConnected) {
    doc.ImportCaptureFile(testkit::SharedTestData("ndpi__skinny.pcap").string(), nullptr);
    ASSERT_GE(sink->Count(UM_IMPORT_EOF), 1u);
    doc.StopAnalyzer(false);

    std::map<int, std::shared_ptr<CSkinnyCall>> calls;
    for (const ViewMessage& message : sink->Messages()) {
        if (message.id != UM_ADD_CALL)
            continue;
        if (auto call = std::dynamic_pointer_cast<CSkinnyCall>(message.Object<CVoIPCall>()))
            calls[call->GetCallReference()] = call;
    }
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

} // namespace
