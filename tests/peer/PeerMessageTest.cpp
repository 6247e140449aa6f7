// The peer messages: every template expanded from a sender's dictionary is a request that the
// probe's own SIP parser reads back, and nothing a value holds can add or change header lines.
#include "peer/PeerMessage.h"

#include "core/Configuration.h"
#include "core/Dictionary.h"
#include "peer/PeerIdentifiers.h"
#include "peer/PeerObject.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageLine.h"
#include "sip/SipMessageParser.h"
#include "sip/SipTypes.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

struct TemplateCase {
    PeerMethod method;
    int sipMethod;
    // The header lines after Contact, by name, in order.
    std::vector<std::string> after;
};

const std::vector<TemplateCase>& TemplateCases() {
    static const std::vector<TemplateCase> cases = {
        {PeerMethod::Invite, METHOD_INVITE, {"Content-Type", "Content-Length"}},
        {PeerMethod::Ack, METHOD_ACK, {"Content-Type", "Content-Length"}},
        {PeerMethod::Bye, METHOD_BYE, {"Content-Type", "Content-Length"}},
        {PeerMethod::Options,
         METHOD_OPTIONS,
         {"Content-Type", "Content-Disposition", "Content-Length"}},
        {PeerMethod::Register,
         METHOD_REGISTER,
         {"Expires", "Organization", "Content-Type", "Content-Disposition", "Content-Length"}},
        {PeerMethod::Message, METHOD_MESSAGE, {"Content-Type", "Content-Length"}},
        {PeerMethod::Subscribe,
         METHOD_SUBSCRIBE,
         {"Event", "Expires", "Content-Type", "Content-Disposition", "Content-Length"}},
        {PeerMethod::Notify,
         METHOD_NOTIFY,
         {"Event", "Content-Type", "Content-Disposition", "Content-Length"}},
        {PeerMethod::Update,
         METHOD_UPDATE,
         {"Content-Type", "Content-Disposition", "Content-Length"}},
        {PeerMethod::Info,
         METHOD_INFO,
         {"Subject", "Content-Type", "Content-Disposition", "Content-Length"}},
        {PeerMethod::Comet,
         METHOD_COMET,
         {"Content-Type", "Content-Disposition", "Subject", "Content-Length"}},
    };
    return cases;
}

std::vector<std::string> HeaderNames(const std::string& text) {
    std::vector<std::string> names;
    const std::string header = text.substr(0, text.find("\r\n\r\n"));
    size_t at = header.find("\r\n");
    while (at != std::string::npos) {
        const size_t start = at + 2;
        at = header.find("\r\n", start);
        const std::string line = header.substr(start, at == std::string::npos ? at : at - start);
        names.push_back(line.substr(0, line.find(':')));
    }
    return names;
}

std::string LineText(const CSipMessage& message, int type) {
    const CSipMessageLine* line = message.FindLine(type);
    return line != nullptr ? line->GetText() : std::string("(none)");
}

class PeerMessageTest : public ::testing::Test {
protected:
    CPeerObject::Handle sender = CPeerObject::Create("Vantora", "local-1", "127.0.0.1", "Local");
    CPeerObject::Handle target = CPeerObject::Create(nullptr, "p1", "127.0.0.5", "Target");

    void SetUp() override {
        sender->SetPort(998);
        sender->SetReportingStation("Station A");
        target->SetPort(998);
    }

    PeerRequest Request(PeerMethod method) const {
        PeerRequest request;
        request.method = method;
        request.contentType = "application/peerml/status";
        request.body =
            "<peerxml peerid=\"local-1\">\r\n  <status name=\"Local\" />\r\n</peerxml>\r\n";
        request.eventPackage = "brightwell.peer.status";
        request.expires = "3600";
        request.subject = "online";
        return request;
    }
};

TEST_F(PeerMessageTest, EveryTemplateExpandsIntoARequestTheSipParserReadsBack) {
    for (const TemplateCase& c : TemplateCases()) {
        SCOPED_TRACE(PeerMethodName(c.method));
        const PeerRequest request = Request(c.method);
        const CPeerMessage message = BuildPeerRequest(*sender, *target, request);
        ASSERT_TRUE(message.IsValid()) << message.GetRefusedKey();
        const std::string& text = message.GetText();
        EXPECT_EQ(text.find("** Missing Value **"), std::string::npos);
        EXPECT_EQ(text.find("{."), std::string::npos);

        std::vector<std::string> names = HeaderNames(text);
        const std::vector<std::string> head = {"Via",        "Max-Forwards", "From", "To",
                                               "User-Agent", "Call-ID",      "CSeq", "Contact"};
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(names, expected);

        std::unique_ptr<CSipMessage> parsed =
            CSipMessageParser::Parse(text, CSipMessageParser::kDefaultLevel);
        ASSERT_NE(parsed, nullptr) << text;
        EXPECT_TRUE(parsed->IsValid()) << text;
        EXPECT_EQ(parsed->GetMethod(), c.sipMethod);
        EXPECT_STREQ(parsed->GetMethodName(), PeerMethodName(c.method));
        EXPECT_EQ(parsed->GetCSeqNumber(), 1);
        EXPECT_EQ(LineText(*parsed, LINE_CSEQ), std::string("CSeq: 1 ") + PeerMethodName(c.method));
        EXPECT_EQ(LineText(*parsed, LINE_MAX_FORWARDS), "Max-Forwards: 70");
        EXPECT_EQ(LineText(*parsed, LINE_USER_AGENT), "User-Agent: Vantora/3.12.1");
        EXPECT_EQ(LineText(*parsed, LINE_CONTENT_LENGTH),
                  "Content-Length: " + std::to_string(request.body.size()));
        EXPECT_EQ(parsed->GetPayload(), request.body);
        EXPECT_EQ(parsed->GetSourceTag(), [&] {
            std::string tag;
            sender->GetDictionary().Lookup("LOCAL-TAG", tag);
            return tag;
        }());
        EXPECT_EQ(parsed->GetCallID().substr(parsed->GetCallID().size() - 3), "-p1");
    }
}

// The request line and the Via of a SUBSCRIBE over UDP, and a MESSAGE that addresses the
// target at the command port while its To line keeps the target's own port.
TEST_F(PeerMessageTest, RequestLineViaAndToFollowTheTargetAndTheTransport) {
    CPeerMessage subscribe = BuildPeerRequest(*sender, *target, Request(PeerMethod::Subscribe));
    ASSERT_TRUE(subscribe.IsValid());
    EXPECT_EQ(subscribe.GetText().rfind("SUBSCRIBE sip:p1@127.0.0.5:998;transport=UDP SIP/2.0\r\n"
                                        "Via: SIP/2.0/UDP 127.0.0.1:998;branch=z9hG4bK",
                                        0),
              0u)
        << subscribe.GetText();

    target->SetPort(5000);
    PeerRequest tcpMessage = Request(PeerMethod::Message);
    tcpMessage.tcp = true;
    tcpMessage.toCommandPort = true;
    CPeerMessage message = BuildPeerRequest(*sender, *target, tcpMessage);
    ASSERT_TRUE(message.IsValid());
    const std::string port = std::to_string(Configuration.GetCommandPort());
    EXPECT_EQ(message.GetText().rfind("MESSAGE sip:p1@127.0.0.5:" + port + ";transport=TCP", 0),
              0u);
    EXPECT_NE(message.GetText().find("To: Target <sip:p1@127.0.0.5:" + port + ">"),
              std::string::npos);
}

// A value that would add a header line or a placeholder is refused and counted, as is a key
// no dictionary holds; the body keeps its lines and marks as they are.
TEST_F(PeerMessageTest, UnsafeValuesAndMissingKeysAreRefusedAndCounted) {
    struct RefusalCase {
        const char* key;
        const char* value;
        PeerMessageFault fault;
    };
    const RefusalCase cases[] = {
        {"LOCAL-DISPLAY-NAME", "Eve\r\nVia: SIP/2.0/UDP 127.0.0.66", PeerMessageFault::UnsafeValue},
        {"LOCAL-DISPLAY-NAME", "Eve\nX: y", PeerMessageFault::UnsafeValue},
        {"LOCAL-DISPLAY-NAME", "Eve\rX: y", PeerMessageFault::UnsafeValue},
        {"REMOTE-ID", "{.PAYLOAD.}", PeerMessageFault::UnsafeValue},
        {"REPORTED-BY", "a .} b", PeerMessageFault::UnsafeValue},
    };
    // A registration first, so that the sender's dictionary holds every key of the template.
    ASSERT_TRUE(BuildPeerRequest(*sender, *target, Request(PeerMethod::Register)).IsValid());
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.value);
        CDictionary dictionary = sender->GetDictionary();
        dictionary.SetAt(c.key, c.value);
        const int64_t before = PeerMessageCounters().unsafeValues.load();
        CPeerMessage message(RegisterTemplate(), dictionary);
        EXPECT_FALSE(message.IsValid());
        EXPECT_EQ(message.GetFault(), c.fault);
        EXPECT_EQ(message.GetRefusedKey(), c.key);
        EXPECT_TRUE(message.GetText().empty());
        EXPECT_EQ(PeerMessageCounters().unsafeValues.load(), before + 1);
    }

    // Nothing ever set SUBJECT on a fresh sender.
    CPeerObject::Handle fresh = CPeerObject::Create("Vantora", "f", "127.0.0.1", "Fresh");
    PeerRequest info = Request(PeerMethod::Info);
    info.subject.clear();
    const int64_t missing = PeerMessageCounters().missingKeys.load();
    CPeerMessage refused = BuildPeerRequest(*fresh, *target, info);
    EXPECT_EQ(refused.GetFault(), PeerMessageFault::MissingKey);
    EXPECT_EQ(refused.GetRefusedKey(), "SUBJECT");
    EXPECT_EQ(PeerMessageCounters().missingKeys.load(), missing + 1);

    CDictionary unterminated;
    EXPECT_EQ(CPeerMessage("A {.KEY", unterminated).GetFault(), PeerMessageFault::Unterminated);

    PeerRequest notify = Request(PeerMethod::Notify);
    notify.body = "line one\r\n{.LOCAL-ID.} and .}\r\n";
    CPeerMessage withBody = BuildPeerRequest(*sender, *target, notify);
    ASSERT_TRUE(withBody.IsValid());
    EXPECT_NE(withBody.GetText().find("\r\n\r\nline one\r\n{.LOCAL-ID.} and .}\r\n"),
              std::string::npos);
}

// A placeholder with blanks before its key is read as that key.
TEST_F(PeerMessageTest, BlanksBeforeAKeyAreSkipped) {
    CDictionary dictionary;
    dictionary.SetAt("PAYLOAD", "body");
    CPeerMessage message("X\r\n\r\n{.   PAYLOAD.}", dictionary);
    ASSERT_TRUE(message.IsValid());
    EXPECT_EQ(message.GetText(), "X\r\n\r\nbody");
}

TEST(PeerIdentifiers, BranchTagAndCallIdHaveTheirFormsAndDiffer) {
    const CPeerObject::Handle peer = CPeerObject::Create(nullptr, "p", "127.0.0.1");
    peer->SetPort(998);
    const std::regex branch("z9hG4bK7f000001"
                            "3e6"
                            "[0-9a-f]+");
    const std::regex tag("([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{4})");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string b = MakeBranchParam(*peer);
        EXPECT_TRUE(std::regex_match(b, branch)) << b;
        const std::string t = MakeLocalTag();
        std::smatch groups;
        ASSERT_TRUE(std::regex_match(t, groups, tag)) << t;
        for (size_t g = 1; g <= 4; ++g)
            EXPECT_NE(groups[g].str(), "0000") << t;
        seen.insert(b);
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 400u);
    EXPECT_TRUE(std::regex_match(MakeCallId("p9", 1500),
                                 std::regex("[0-9a-f]{4}-00001500-[0-9a-f]{4}-p9")));
    EXPECT_EQ(PeerAddressValue("10.0.0.1"), 0x0a000001u);
    EXPECT_EQ(PeerAddressValue("probe.example"), PeerAddressValue("probe.example"));
}

} // namespace
