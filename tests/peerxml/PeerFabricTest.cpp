#include "peerxml/PeerFabric.h"

#include "peerxml/CallSummaryElements.h"
#include "peerxml/ControlElements.h"
#include "peerxml/PeerXmlElements.h"
#include "peerxml/TestElements.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Document(const std::string& body, const std::string& peerId = "p1") {
    std::string document;
    return BuildPeerXmlDocument(peerId, body, document);
}

template <class T>
T* FirstChild(const CPeerFabric& reader) {
    CFabricElement::Position position;
    return dynamic_cast<T*>(reader.GetRoot()->GetFirstChild(position));
}

} // namespace

TEST(PeerFabric, ReadsAStatusWithAbsentNumbersAsZero) {
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(Document("  <status name=\"a\" port=\"5060\" />\r\n")));
    EXPECT_EQ(reader.GetRoot()->GetPeerId(), "p1");
    auto* status = FirstChild<CStatusElement>(reader);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->port, 5060);
    EXPECT_EQ(status->status, 0);
    EXPECT_EQ(status->max, 0);
    EXPECT_EQ(status->GetLine(), 4);
    EXPECT_EQ(reader.GetCount(CPeerFabric::STATUS), 1);
    EXPECT_EQ(reader.GetWarningCount(), 0);
    ASSERT_EQ(reader.GetMessages().size(), 1u);
    EXPECT_EQ(reader.GetMessages()[0], "5 lines processed.  0 errors, 0 warnings.");
}

TEST(PeerFabric, SkipsUnknownElementsWithAWarning) {
    CPeerFabric reader;
    ASSERT_TRUE(
        reader.ParseDocument(Document("  <foo>\r\n  <status name=\"a\" />\r\n  </foo>\r\n")));
    EXPECT_EQ(reader.GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(reader.GetCount(CPeerFabric::STATUS), 0);
    EXPECT_EQ(reader.GetWarningCount(), 1);
    EXPECT_EQ(reader.GetMessages()[0], "Warning: Ignoring unknown element foo on line 4.");
}

TEST(PeerFabric, ConvertsTextsTheWayTheDocumentsMeanThem) {
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(Document(
        "<callstatus mode=\"Summary\" depth=\"detail\"/>"
        "<callsummary watch=\"yes\" test=\"y\" duration=\"0\" start=\"s\" srcport=\" 12abc\" "
        "score=\"inf\" dstport=\"99999999999999\"/>"
        "<testresult success=\"yes\" complete=\"yes\"/>"
        "<mediasummary lanip=\"10.0.0.9\"/>"
        "<mediadetail ssrc=\"4294967295\"/>"
        "<testplan senderport=\"70000\"/>"
        "<probeconfig reconnect=\"0\" gmttime=\"false\"/>")));
    CFabricElement::Position position;
    auto* callStatus = dynamic_cast<CCallStatusElement*>(reader.GetRoot()->GetFirstChild(position));
    EXPECT_EQ(callStatus->mode, -1);
    EXPECT_EQ(callStatus->depth, 2);
    auto* call = dynamic_cast<CCallSummaryElement*>(reader.GetRoot()->GetNextChild(position));
    EXPECT_FALSE(call->watch);
    EXPECT_TRUE(call->test);
    EXPECT_EQ(call->end, "s");
    EXPECT_EQ(call->srcport, 12);
    EXPECT_EQ(call->score, 0.0);
    EXPECT_EQ(call->dstport, INT32_MAX);
    auto* result = dynamic_cast<CTestResultElement*>(reader.GetRoot()->GetNextChild(position));
    EXPECT_FALSE(result->success);
    EXPECT_TRUE(result->complete);
    auto* media = dynamic_cast<CMediaSummaryElement*>(reader.GetRoot()->GetNextChild(position));
    EXPECT_EQ(media->lanaddr, "10.0.0.9");
    auto* detail = dynamic_cast<CMediaDetailElement*>(reader.GetRoot()->GetNextChild(position));
    EXPECT_EQ(detail->ssrc, 4294967295u);
    auto* plan = dynamic_cast<CTestPlanElement*>(reader.GetRoot()->GetNextChild(position));
    EXPECT_EQ(plan->senderport, 4464);
}

TEST(PeerFabric, RefusesAnotherRootQuietly) {
    CPeerFabric reader;
    EXPECT_FALSE(reader.ParseDocument("<settings><status/></settings>"));
    EXPECT_EQ(reader.GetRoot(), nullptr);
    EXPECT_EQ(reader.GetErrorCount(), 0);
    EXPECT_EQ(reader.GetWarningCount(), 0);
    EXPECT_EQ(reader.GetMessages().size(), 1u);
}

TEST(PeerFabric, MalformedTextGivesOneErrorAndNoTree) {
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(Document("<status/>")));
    EXPECT_FALSE(reader.ParseDocument("<peerxml><status></peerxml>"));
    EXPECT_EQ(reader.GetRoot(), nullptr);
    EXPECT_EQ(reader.GetErrorCount(), 1);
    ASSERT_EQ(reader.GetMessages().size(), 2u);
    EXPECT_EQ(reader.GetMessages()[0], "Error: The document is not well-formed.");
    EXPECT_EQ(reader.GetMessages()[1], "1 lines processed. 1 errors, 0 warnings.");
    EXPECT_EQ(reader.GetCount(CPeerFabric::STATUS), 0);
}

TEST(PeerFabric, RefusesDeepNestingAsAWhole) {
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "<error>";
    for (int i = 0; i < 200; ++i)
        body += "</error>";
    CPeerFabric reader;
    EXPECT_FALSE(reader.ParseDocument(Document(body)));
    EXPECT_EQ(reader.GetRoot(), nullptr);
    EXPECT_EQ(reader.GetErrorCount(), 1);
}

TEST(PeerFabric, ParseElementHangsAPayloadUnderAnEmptyRoot) {
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseElement("<callstatus mode=\"summary\"/>"));
    EXPECT_EQ(reader.GetRoot()->GetPeerId(), "");
    EXPECT_EQ(reader.GetRoot()->GetChildCount(), 1);
    EXPECT_EQ(reader.GetCount(CPeerFabric::CALLSTATUS), 1);
    EXPECT_TRUE(reader.GetMessages().empty());
    ASSERT_TRUE(reader.ParseElement("<peerxml><status/></peerxml>"));
    EXPECT_EQ(reader.GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(reader.GetWarningCount(), 1);
}

TEST(PeerFabric, AParseReplacesTheTreeBefore) {
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(Document("<status/><status/>")));
    const int64_t deleted = ReadCounter(InstanceCounter::FabricElementsDeleted);
    ASSERT_TRUE(reader.ParseDocument(Document("<npr direction=\"IN\"/>")));
    EXPECT_EQ(ReadCounter(InstanceCounter::FabricElementsDeleted) - deleted, 3);
    EXPECT_EQ(reader.GetCount(CPeerFabric::STATUS), 0);
    EXPECT_EQ(reader.GetCount(CPeerFabric::NPR), 1);
}

TEST(PeerFabric, FramesABody) {
    std::string document;
    EXPECT_EQ(BuildPeerXmlDocument("", "  <x />\r\n", document),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<!DOCTYPE peerfabric SYSTEM "
              "\"peerfbrc.dtd\">\r\n<peerxml>\r\n  <x />\r\n</peerxml>\r\n");
    BuildPeerXmlDocument("p1", "", document);
    EXPECT_NE(document.find("<peerxml peerid=\"p1\">\r\n</peerxml>"), std::string::npos);
}

// Every document a peer writes opens the same way; the ids are attribute values, so a quote or
// an ampersand in one cannot end the attribute.
TEST(PeerFabric, TheDocumentHeadIsTheFramesOpening) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                                    "<!DOCTYPE peerfabric SYSTEM \"peerfbrc.dtd\">\r\n";
    EXPECT_EQ(PeerXmlDocumentHead(""), declaration + "<peerxml>\r\n");
    EXPECT_EQ(PeerXmlDocumentHead("p1"), declaration + "<peerxml peerid=\"p1\">\r\n");
    EXPECT_EQ(PeerXmlDocumentHead("p1", "c9"),
              declaration + "<peerxml peerid=\"p1\" custid=\"c9\">\r\n");
    EXPECT_EQ(PeerXmlDocumentHead("a\"b&c"),
              declaration + "<peerxml peerid=\"a&quot;b&amp;c\">\r\n");
    std::string document;
    BuildPeerXmlDocument("p1", "c9", "  <x />\r\n", document);
    EXPECT_EQ(document, PeerXmlDocumentHead("p1", "c9") + "  <x />\r\n</peerxml>\r\n");

    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(PeerXmlDocumentHead("a\"b&c") + "</peerxml>\r\n"));
    EXPECT_EQ(reader.GetRoot()->GetPeerId(), "a\"b&c");
}
