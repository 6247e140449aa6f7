#include "sip/SipMessage.h"

#include "core/Log.h"

#include "sip/SdpLines.h"
#include "sip/SipLineSet.h"
#include "sip/SipMessageLine.h"
#include "sip/SipMessageParser.h"
#include "sip/SipMethodMessages.h"
#include "sip/TextLines.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// The lines joined by CR LF, each ended by one.
std::string Crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text.append(line).append("\r\n");
    return text;
}

std::unique_ptr<CSipMessage> Parse(const std::string& text, int level = 3) {
    CSipMessageParser parser;
    return parser.ParseBuffer(text, level);
}

bool HasProblem(const CSipMessage& message, int code, const std::string& text) {
    for (std::size_t i = 0; i < message.GetErrorCount(); ++i) {
        const CErrorMessage* error = message.GetError(static_cast<std::ptrdiff_t>(i));
        if (error->GetCode() == code && error->GetText() == text)
            return true;
    }
    return false;
}

int CountLines(const CSipMessage& message, int lineType) {
    int count = 0;
    for (const auto& line : message.Lines())
        count += line->IsType(lineType) ? 1 : 0;
    return count;
}

const std::string kInvite = Crlf({
    "INVITE sip:bob@biloxi.example.com SIP/2.0",
    "Via: SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bK776asdhds",
    "Max-Forwards: 70",
    "To: Bob <sip:bob@biloxi.example.com>",
    "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=1928301774",
    "Call-ID: a84b4c76e66710@pc33.atlanta.example.com",
    "CSeq: 314159 INVITE",
    "Contact: <sip:alice@pc33.atlanta.example.com>",
    "Record-Route: <sip:proxy.example.com;lr>",
    "Content-Type: application/sdp",
    "Content-Length: 131",
    "",
    "v=0",
    "o=alice 2890844526 2890844526 IN IP4 pc33.atlanta.example.com",
    "s=-",
    "c=IN IP4 192.0.2.101",
    "t=0 0",
    "m=audio 49172 RTP/AVP 0",
    "a=rtpmap:0 PCMU/8000",
});

TEST(SipMessageParser, ClassifyMethod) {
    struct Case {
        const char* text;
        int method;
    };
    const Case cases[] = {
        {"CSeq: 1 INVITE\r\n", METHOD_INVITE},
        {"cseq: 1 INVITE\r\n", METHOD_INVITE},
        {"CSeq: 1 invite\r\n", METHOD_UNKNOWN},
        {"CSeq : 1 INVITE\r\n", METHOD_UNKNOWN},
        {"Via: x\r\n", METHOD_UNKNOWN},
        {"CSeq: 12", METHOD_UNKNOWN},
        {"CSeq:\t7\r\n PRACK", METHOD_PRACK},
        {"CSeq: 2 ACK", METHOD_ACK},
        {"CSeq: 2 BYE", METHOD_BYE},
        {"CSeq: 2 REGISTER", METHOD_REGISTER},
        {"CSeq: 2 CANCEL", METHOD_CANCEL},
        {"CSeq: 2 COMET", METHOD_COMET},
        {"CSeq: 2 MESSAGE", METHOD_MESSAGE},
        {"CSeq: 2 UPDATE", METHOD_UPDATE},
        {"CSeq: 2 INFO", METHOD_INFO},
        {"CSeq: 2 NOTIFY", METHOD_NOTIFY},
        {"CSeq: 2 OPTIONS", METHOD_OPTIONS},
        {"CSeq: 2 REFER", METHOD_REFER},
        {"CSeq: 2 SUBSCRIBE", METHOD_SUBSCRIBE},
        {"CSeq: 2 PUBLISH", METHOD_UNKNOWN},
        {"CSeq: 2 INVITEX", METHOD_INVITE}, // the start of the name decides
        // The first "cseq:" anywhere in the text counts, after other colons or inside a line.
        {"Via: sip:a:5060\r\nTo: <sip:b>\r\nCSeq: 3 BYE\r\nCSeq: 4 ACK", METHOD_BYE},
        {"X-Note: cseq: 5 INFO\r\nCSeq: 6 ACK", METHOD_INFO},
        {"Xcseq: 7 UPDATE", METHOD_UPDATE},
        {":cseq", METHOD_UNKNOWN},
        {"seq: 1 BYE", METHOD_UNKNOWN},
        {"cseq", METHOD_UNKNOWN},
        {"cseq: 1 ACK\r\n", METHOD_ACK},
        {"", METHOD_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSipMessageParser::ClassifyMethod(c.text), c.method) << c.text;
    EXPECT_EQ(Parse("INVITE sip:a@b SIP/2.0\r\nCSeq: 1 invite\r\n\r\n"), nullptr);
    auto message = Parse("INVITE sip:a@b SIP/2.0\r\ncseq: 1 INVITE\r\n\r\n");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(dynamic_cast<CInviteMessage*>(message.get()), nullptr);
}

// The first "cseq:" is found wherever it stands among other colons, before, across and after
// every sixteen-byte boundary of the text.
TEST(SipMessageParser, ClassifyMethodAtEveryOffset) {
    for (std::size_t offset = 0; offset <= 40; ++offset) {
        std::string filler;
        for (std::size_t i = 0; i < offset; ++i)
            filler += i % 3 == 0 ? ':' : (i % 5 == 0 ? 'q' : 'x');
        EXPECT_EQ(CSipMessageParser::ClassifyMethod(filler + "CSeq: 1 BYE\r\n"), METHOD_BYE)
            << offset;
        EXPECT_EQ(CSipMessageParser::ClassifyMethod(filler + "cSEQ:2 ACK"), METHOD_ACK) << offset;
        EXPECT_EQ(CSipMessageParser::ClassifyMethod(filler + "CSeq :1 BYE"), METHOD_UNKNOWN)
            << offset;
        EXPECT_EQ(CSipMessageParser::ClassifyMethod(filler + "Seq: 1 BYE"), METHOD_UNKNOWN)
            << offset;
        EXPECT_EQ(CSipMessageParser::ClassifyMethod(filler + "CSeq: 1 INFO cseq: 2 BYE"),
                  METHOD_INFO)
            << offset;
    }
}

TEST(SipMessage, RequestFieldsAndSdp) {
    auto message = Parse(kInvite);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->IsValid());
    EXPECT_EQ(message->GetKind(), MESSAGE_KIND_REQUEST);
    EXPECT_STREQ(message->GetTypeName(), "Request");
    EXPECT_STREQ(message->GetMethodName(), "INVITE");
    EXPECT_EQ(message->GetCallID(), "a84b4c76e66710@pc33.atlanta.example.com");
    EXPECT_EQ(message->GetCSeqNumber(), 314159);
    EXPECT_EQ(message->GetSourceDisplayName(), "\"Alice\"");
    EXPECT_EQ(message->GetSourceTag(), "1928301774");
    EXPECT_EQ(message->GetSourceUser(), "alice");
    EXPECT_EQ(message->GetDestUser(), "bob");
    EXPECT_EQ(message->GetDestTag(), "<NULL-TAG>");
    EXPECT_EQ(message->GetTransactionId(), "z9hG4bK776asdhds");
    EXPECT_EQ(message->GetResponseCode(), 0);
    EXPECT_EQ(message->GetResponseText(), nullptr);
    EXPECT_TRUE(message->HasSDP());
    EXPECT_TRUE(message->HasBody());
    EXPECT_TRUE(message->GetPayload().starts_with("v=0\r\n"));
    EXPECT_EQ(message->GetErrorCount(), 0u) << message->GetError(0)->GetText();

    auto* media = static_cast<CSDPMediaLine*>(message->FindLine(LINE_SDP_MEDIA));
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetPort(), "49172");
    EXPECT_EQ(CountLines(*message, LINE_SDP_SESSION_CONNECTION), 1);
    EXPECT_EQ(CountLines(*message, LINE_SDP_MEDIA_ATTRIBUTE), 1);
    // Start line, 10 header lines (Max-Forwards included), 7 SDP lines.
    EXPECT_EQ(message->GetCount(), 18u);
}

TEST(SipMessage, ResponseSwapsParties) {
    auto message =
        Parse(Crlf({"SIP/2.0 180 Ringing", "Via: SIP/2.0/UDP h;branch=z9hG4bKa",
                    "From: <sip:alice@a.example>;tag=11", "To: <sip:bob@b.example>;tag=22",
                    "Call-ID: c1", "CSeq: 102 INVITE", "Content-Length: 0", ""}));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(dynamic_cast<CInviteMessage*>(message.get()), nullptr);
    EXPECT_EQ(message->GetKind(), MESSAGE_KIND_RESPONSE);
    EXPECT_EQ(message->GetResponseCode(), 180);
    EXPECT_STREQ(message->GetResponseText(), "Ringing");
    EXPECT_EQ(message->GetSourceUser(), "bob");
    EXPECT_EQ(message->GetSourceTag(), "22");
    EXPECT_EQ(message->GetDestUser(), "alice");
    EXPECT_EQ(message->GetDestTag(), "11");
    EXPECT_FALSE(message->HasBody());
}

TEST(SipMessage, IsSdpLine) {
    const std::pair<const char*, bool> cases[] = {
        {"v=0", true},   {"m=audio 4000 RTP/AVP 0", true},
        {"a=", true},    {"x=1", false},
        {"==", false},   {"=v=", false},
        {"vv=0", false}, {"v", false},
        {"", false},
    };
    for (const auto& [text, sdp] : cases)
        EXPECT_EQ(CSipMessage::IsSdpLine(text), sdp) << text;
}

TEST(SipMessage, StartLineKinds) {
    struct Case {
        const char* startLine;
        int kind;
        int firstCode; // 0: no problem
    };
    const Case cases[] = {
        {"INVITE sip:bob@example.com SIP/2.0", MESSAGE_KIND_REQUEST, 0},
        {"INVITE sips:bob@example.com SIP/2.0", MESSAGE_KIND_REQUEST, 0},
        // Calls to telephone numbers are requests too.
        {"INVITE tel:+15551234567 SIP/2.0", MESSAGE_KIND_REQUEST, 0},
        {"INVITE tel:+1555;phone-context=sip.example.com SIP/2.0", MESSAGE_KIND_REQUEST, 0},
        {"SIP/2.0 200 OK", MESSAGE_KIND_RESPONSE, 0},
        // "sip" in the reason text does not make a status line a request line.
        {"SIP/2.0 302 Moved to sip:carol@example.com", MESSAGE_KIND_RESPONSE, 0},
        {"SIP/3.0 200 OK", MESSAGE_KIND_UNDEFINED, 10},
        {"HELLO world", MESSAGE_KIND_UNDEFINED, 10},
        // A message without its start line: the first header is no start line.
        {"Via: SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK1", MESSAGE_KIND_UNDEFINED, 10},
    };
    for (const Case& c : cases) {
        auto message = Parse(Crlf({c.startLine, "Call-ID: x", "CSeq: 1 INVITE", ""}));
        ASSERT_NE(message, nullptr) << c.startLine;
        EXPECT_EQ(message->GetKind(), c.kind) << c.startLine;
        EXPECT_EQ(message->GetCallID(), "x") << c.startLine; // headers are read either way
        const CErrorMessage* first = message->GetError(0);
        EXPECT_EQ(first == nullptr ? 0 : first->GetCode(), c.firstCode) << c.startLine;
    }
    auto bad = Parse(Crlf({"HELLO world", "CSeq: 1 INVITE", ""}));
    EXPECT_TRUE(HasProblem(*bad, 8, "Invalid Sip Header Line"));
}

TEST(SipMessage, FoldingCompactFormsAndCounters) {
    auto message = Parse("MESSAGE sip:a@b SIP/2.0\r\n"
                         "Subject: a\r\n  b\r\n"
                         "i: abc\r\n"
                         "f: <sip:x@y>;tag=7\r\n"
                         "t: <sip:z@y>\r\n"
                         "v: SIP/2.0/UDP h;branch=first\r\n"
                         "Acme-Call-ID: other\r\n"
                         "CSeq: 5 MESSAGE\r\n\r\n");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->IsMethod(METHOD_MESSAGE));
    const CSipMessageLine* subject = message->FindLine(LINE_SUBJECT);
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->GetText(), "Subject: a  b");
    EXPECT_EQ(message->GetCallID(), "abc");
    EXPECT_EQ(message->GetSourceTag(), "7");
    EXPECT_EQ(message->GetDestUser(), "z");
    EXPECT_EQ(message->GetTransactionId(), "first");
    EXPECT_EQ(CountLines(*message, LINE_ACME_CALL_ID), 1);
    // Start line, two Subject pieces, six more headers and the empty line.
    EXPECT_EQ(message->GetLineCount(), 10);

    auto upper = Parse(Crlf({"BYE sip:a@b SIP/2.0", "I: abc", "CSeq: 1 BYE", ""}));
    EXPECT_EQ(upper->GetCallID(), "abc");
}

// Tabs read as blanks wherever they stand: in the start line, a header line or a continuation
// piece; the message reads the same as the one written with blanks.
TEST(SipMessage, TabsReadAsBlanks) {
    const std::string blanks =
        Crlf({"MESSAGE sip:a@b SIP/2.0", "Subject: a b", "From: <sip:x@y> ;tag=7", "To: <sip:z@y>",
              "Call-ID: abc", "CSeq: 5 MESSAGE", ""});
    const std::string tabs = "MESSAGE\tsip:a@b SIP/2.0\r\n"
                             "Subject: a\r\n\tb\r\n"
                             "From:\t<sip:x@y>\t;tag=7\r\n"
                             "To: <sip:z@y>\r\n"
                             "Call-ID: abc\r\n"
                             "CSeq: 5 MESSAGE\r\n\r\n";
    auto expected = Parse(blanks);
    auto message = Parse(tabs);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetText(), expected->GetText());
    EXPECT_EQ(message->GetErrorCount(), expected->GetErrorCount());
    ASSERT_NE(message->FindLine(LINE_SUBJECT), nullptr);
    EXPECT_EQ(message->FindLine(LINE_SUBJECT)->GetText(), "Subject: a b");
    EXPECT_EQ(message->GetSourceTag(), "7");
    EXPECT_EQ(message->GetSourceUser(), "x");
}

TEST(SipMessage, TransactionIdFromLastVia) {
    auto message = Parse(Crlf({"SIP/2.0 200 OK", "Via: SIP/2.0/UDP a;branch=z9hG4bK1",
                               "Via: SIP/2.0/UDP b;branch=z9hG4bK2;branch=z9hG4bK3", "Call-ID: id",
                               "CSeq: 4 BYE", ""}));
    EXPECT_EQ(message->GetTransactionId(), "z9hG4bK2");
    auto noBranch = Parse(
        Crlf({"BYE sip:a@b SIP/2.0", "Via: SIP/2.0/UDP a", "Call-ID: id", "CSeq: 4 BYE", ""}));
    EXPECT_EQ(noBranch->GetTransactionId(), "id:BYE:4");
}

TEST(SipMessage, SdpWithoutContentLengthIsRead) {
    auto message = Parse(Crlf({"INVITE sip:bob@b SIP/2.0", "Call-ID: c", "CSeq: 1 INVITE", "",
                               "v=0", "c=IN IP4 192.0.2.7", "m=audio 7078 RTP/AVP 0 101"}));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->HasSDP());
    auto* media = static_cast<CSDPMediaLine*>(message->FindLine(LINE_SDP_MEDIA));
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetPort(), "7078");
    auto* connection =
        static_cast<CSDPConnectionDataLine*>(message->FindLine(LINE_SDP_SESSION_CONNECTION));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetAddress(), "192.0.2.7");
}

TEST(SipMessage, SdpProblemsAndSecondVersion) {
    auto message = Parse(Crlf({"INVITE sip:bob@b SIP/2.0", "CSeq: 1 INVITE", "Content-Length: 60",
                               "", "v=0", "m=audio", "v=1", "i=title", "m=video 5 RTP/AVP 31",
                               "i=video title", "c=IN IP4 1.2.3.4"}));
    EXPECT_TRUE(HasProblem(*message, 16, "Missing SDP Media Port"));
    EXPECT_TRUE(HasProblem(*message, 28, "Unknown SDP Field Type (v) Found, Treating Generically"));
    EXPECT_EQ(CountLines(*message, LINE_SDP_MEDIA), 1);
    EXPECT_EQ(CountLines(*message, LINE_SDP_UNDEFINED), 1);
    // The failed m= line still switched to media context.
    EXPECT_EQ(CountLines(*message, LINE_SDP_MEDIA_TITLE), 2);
    EXPECT_EQ(CountLines(*message, LINE_SDP_MEDIA_CONNECTION), 1);
}

TEST(SipMessage, BodyLines) {
    // A text body after its announced length becomes one data line.
    auto text =
        Parse(Crlf({"MESSAGE sip:a@b SIP/2.0", "CSeq: 1 MESSAGE", "Content-Type: text/plain",
                    "Content-Length: 12", "", "Hello", "world"}));
    const auto* data = text->FindLine(LINE_DATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetText(), "Hello\r\nworld\r\n");
    EXPECT_EQ(text->GetPayload(), "Hello\r\nworld\r\n");

    // A body that is neither SDP nor text gives no line; the payload still holds it.
    auto binary =
        Parse(Crlf({"INFO sip:a@b SIP/2.0", "CSeq: 1 INFO", "Content-Type: application/dtmf-relay",
                    "Content-Length: 12", "", "Signal=5", "Duration=160"}));
    EXPECT_EQ(binary->FindLine(LINE_DATA), nullptr);
    EXPECT_EQ(binary->GetPayload(), "Signal=5\r\nDuration=160\r\n");
    EXPECT_TRUE(binary->HasBody());
    EXPECT_FALSE(binary->HasSDP());
}

// The body starts after the first CR LF CR LF of the text, wherever it stands, and only there:
// a lone CR or LF around it does not end the headers.
TEST(SipMessage, BodyStartsAfterTheFirstEmptyLineAtEveryOffset) {
    for (std::size_t pad = 0; pad <= 40; ++pad) {
        for (const std::string& before : {""s, "\r"s, "\n"s, "\r\n\r"s, "\n\r\n"s}) {
            const std::string text =
                "MESSAGE sip:a@b SIP/2.0\r\nCSeq: 1 MESSAGE\r\nSubject: " + std::string(pad, 's') +
                before + "\r\nContent-Length: 5\r\n\r\nHello";
            auto message = Parse(text);
            ASSERT_NE(message, nullptr) << pad;
            const std::size_t end = text.find("\r\n\r\n");
            EXPECT_EQ(message->GetPayload(), std::string_view(text).substr(end + 4))
                << pad << " " << before.size();
        }
    }
}

TEST(SipMessage, UnknownHeaderDoesNotSwallowHeaders) {
    auto message =
        Parse(Crlf({"MESSAGE sip:a@b SIP/2.0", "Content-Type: text/plain", "Content-Length: 5",
                    "X-Info: 1", "Call-ID: kept", "CSeq: 9 MESSAGE", "", "Hello"}));
    EXPECT_EQ(message->GetCallID(), "kept");
    EXPECT_EQ(message->GetCSeqNumber(), 9);
    const auto* data = message->FindLine(LINE_DATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetText(), "Hello");
}

TEST(SipMessage, BodyLinesAreNotHeaders) {
    // A sipfrag body holds header-like lines that belong to another message.
    auto message = Parse(Crlf({"NOTIFY sip:a@b SIP/2.0", "Call-ID: outer", "CSeq: 3 NOTIFY",
                               "Content-Type: message/sipfrag", "Content-Length: 40", "",
                               "SIP/2.0 200 OK", "Call-ID: inner"}));
    EXPECT_EQ(message->GetCallID(), "outer");
    EXPECT_EQ(CountLines(*message, LINE_CALL_ID), 1);
}

TEST(SipMessage, BlankLineInsideHeaders) {
    auto message =
        Parse(Crlf({"OPTIONS sip:a@b SIP/2.0", "Call-ID: c", "", "CSeq: 1 OPTIONS", ""}));
    EXPECT_TRUE(HasProblem(*message, 11, "Line 003: Blank line found in SIP message (ignoring)"));
    EXPECT_EQ(message->GetCSeqNumber(), 1);
}

TEST(SipMessage, BadTextIsAProblemNotACrash) {
    const std::string texts[] = {
        std::string("CSeq: 1 INVITE"),
        std::string("\r\n\r\n\r\nCSeq: 1 INVITE\r\n"),
        "INVITE sip:a@b SIP/2.0\r\nCall-ID: a\0b\r\nCSeq: 1 INVITE\r\n\r\n"s,
        "\0\0CSeq: 1 INVITE\0\r\n\r\n"s,
        std::string("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\nContent-Length: 99999\r\n\r\nv=0"),
        std::string("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\nContent-Length: -5\r\n\r\nv=0"),
        std::string("INVITE sip:a@b SIP/2.0\rCSeq: 1 INVITE\rv=0\r\n"),
    };
    for (const std::string& text : texts) {
        auto message = Parse(text);
        ASSERT_NE(message, nullptr);
        (void)message->GetText();
        (void)message->Format(200);
        EXPECT_TRUE(message->IsValid());
    }
    auto onlyBreaks = std::make_unique<CInviteMessage>();
    EXPECT_TRUE(onlyBreaks->ParseText("\r\n\r\n", 3));
    EXPECT_TRUE(HasProblem(*onlyBreaks, 7,
                           "Invalid SIP message (SIP message not properly formatted - No CR/LF "
                           "pairs detected)"));
}

TEST(SipMessage, FormatResponse) {
    auto message = Parse(kInvite);
    const std::string expected = Crlf({
        "SIP/2.0 200 OK",
        "Call-ID: a84b4c76e66710@pc33.atlanta.example.com",
        "CSeq: 314159 INVITE",
        "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=1928301774",
        "Record-Route: <sip:proxy.example.com;lr>",
        "To: Bob <sip:bob@biloxi.example.com>",
        "Via: SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bK776asdhds",
        "Server: Vantora",
    });
    EXPECT_EQ(message->Format(200), expected);
    const std::string& other = message->Format(299, "To: <sip:x@y>;tag=5");
    EXPECT_TRUE(other.starts_with("SIP/2.0 299 Undefined Response Code Text\r\n")) << other;
    EXPECT_NE(other.find("\r\nTo: <sip:x@y>;tag=5\r\n"), std::string::npos);
    EXPECT_STREQ(CSipMessage::GetReasonPhrase(486), "Busy Here");
    EXPECT_STREQ(CSipMessage::GetReasonPhrase(441), "Bad Request");
    EXPECT_STREQ(CSipMessage::GetWarningText(307), "Sesion Description Parameter Not Understood");
    EXPECT_STREQ(CSipMessage::GetWarningText(1), "Undefined Warning Code Text");

    // BYE copies Record-Route too; REGISTER does not.
    auto registration = Parse(Crlf(
        {"REGISTER sip:r SIP/2.0", "Record-Route: <sip:p>", "Call-ID: r", "CSeq: 1 REGISTER", ""}));
    EXPECT_EQ(registration->Format(200),
              Crlf({"SIP/2.0 200 OK", "Call-ID: r", "CSeq: 1 REGISTER", "Server: Vantora"}));
}

TEST(SipMessage, BuildText) {
    auto message = Parse(kInvite);
    // Rebuilt from the lines: the headers, the empty line, the SDP lines.
    EXPECT_EQ(message->GetText(), kInvite);

    const std::string noBody = Crlf({"BYE sip:a@b SIP/2.0", "Call-ID:  spaced", "CSeq: 2 BYE", ""});
    auto bye = Parse(noBody);
    EXPECT_EQ(bye->GetText(), noBody);

    const std::string textBody = Crlf({"MESSAGE sip:a@b SIP/2.0", "CSeq: 1 MESSAGE",
                                       "Content-Type: text/plain", "Content-Length: 4", "", "Hi"});
    auto note = Parse(textBody);
    ASSERT_TRUE(note->BuildText());
    EXPECT_EQ(note->GetText(), textBody + "\r\n");

    auto startOnly = Parse("OPTIONS sip:a@b SIP/2.0\r\nCSeq: 1 OPTIONS\r\n", 2);
    EXPECT_EQ(startOnly->GetText(), "OPTIONS sip:a@b SIP/2.0\r\nCSeq: 1 OPTIONS\r\n");
}

TEST(SipMessage, ParseLevels) {
    auto none = Parse(kInvite, 1);
    EXPECT_EQ(none->GetCount(), 0u);
    EXPECT_EQ(none->GetKind(), MESSAGE_KIND_UNDEFINED);
    auto start = Parse(kInvite, 2);
    EXPECT_EQ(start->GetCount(), 1u);
    EXPECT_EQ(start->GetKind(), MESSAGE_KIND_REQUEST);

    // Level 4 drops lines that fail and checks the mandatory ones.
    const std::string broken =
        Crlf({"INVITE sip:a@b SIP/2.0", "Via: SIP/2.0/UDP h;branch=b", "From: <sip:a@b>;tag=1",
              "Call-ID: c", "CSeq: 1 INVITE", "Content-Length: x", "Acme-Call-ID: q", ""});
    auto strict = Parse(broken, 4);
    EXPECT_FALSE(strict->IsValid());
    EXPECT_EQ(strict->FindLine(LINE_CONTENT_LENGTH), nullptr);
    EXPECT_TRUE(HasProblem(*strict, 11, "Line 006: Invalid 'Content-Length' or 'l' Field"));
    EXPECT_TRUE(HasProblem(*strict, 14, "'To' field required in 'INVITE' message"));
    auto lenient = Parse(broken, 3);
    EXPECT_TRUE(lenient->IsValid());
    EXPECT_NE(lenient->FindLine(LINE_CONTENT_LENGTH), nullptr);
}

TEST(SipMessage, InviteReliableProvisional) {
    auto required =
        Parse(Crlf({"INVITE sip:a@b SIP/2.0", "Require: 100REL", "CSeq: 1 INVITE", ""}));
    EXPECT_TRUE(static_cast<CInviteMessage*>(required.get())->IsReliableRequired());
    const std::string supported =
        Crlf({"INVITE sip:a@b SIP/2.0", "Supported: 100rel", "CSeq: 1 INVITE", ""});
    // Supported lines are validated only at level 4.
    EXPECT_FALSE(static_cast<CInviteMessage*>(Parse(supported).get())->IsReliableSupported());
    EXPECT_TRUE(static_cast<CInviteMessage*>(Parse(supported, 4).get())->IsReliableSupported());
}

TEST(SipMessage, ReparseAndReset) {
    auto message = Parse(kInvite);
    EXPECT_TRUE(message->ParseText(std::nullopt, 3));
    EXPECT_EQ(message->GetCount(), 18u);
    message->Reset();
    EXPECT_EQ(message->GetCount(), 0u);
    EXPECT_EQ(message->GetCallID(), "");
    EXPECT_EQ(message->GetSourceTag(), "<NULL-TAG>");
    EXPECT_FALSE(message->ParseText(std::nullopt, 3));
}

TEST(SipMessage, LineSetOperations) {
    auto message = Parse(kInvite);
    std::ptrdiff_t next = 0;
    const CSipMessageLine* first = message->FindLine(LINE_SDP_MEDIA_ATTRIBUTE, next, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(message->FindLine(LINE_SDP_MEDIA_ATTRIBUTE, next, next), nullptr);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(message->GetAt(-1), nullptr);
    EXPECT_EQ(message->GetAt(18), nullptr);
    std::ptrdiff_t position = 17;
    EXPECT_NE(message->GetNext(position), nullptr);
    EXPECT_EQ(position, 18);
    EXPECT_EQ(message->GetNext(position), nullptr);
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(message->AddLine("X-Extra: 1"));
    EXPECT_EQ(message->GetAt(18)->GetText(), "X-Extra: 1");
    EXPECT_TRUE(message->RemoveAndDelete(message->GetAt(18)));
    EXPECT_FALSE(message->RemoveAndDelete(nullptr));
}

// A set finds lines by the types it keeps beside its first lines, and asks the lines past them,
// and any line whose type does not fit a byte, themselves: every look-up agrees with reading the
// lines one by one, however the lines were added, inserted or removed.
TEST(SipMessage, FindLineAgreesWithTheLinesAfterEveryChange) {
    CSipLineSet set;
    const auto add = [&set](int type) {
        set.AddTail(std::make_unique<CSipMessageLine>(MESSAGE_KIND_REQUEST, type));
    };
    const auto check = [&set](const char* step) {
        const int types[] = {LINE_VIA,  LINE_TO,        LINE_FROM, LINE_CALL_ID,
                             LINE_CSEQ, LINE_SDP_MEDIA, 300};
        for (const int type : types) {
            for (std::ptrdiff_t start = 0; start <= static_cast<std::ptrdiff_t>(set.GetCount());
                 ++start) {
                std::ptrdiff_t expectedNext = 0;
                const CSipMessageLine* expected = nullptr;
                for (std::ptrdiff_t i = start; i < static_cast<std::ptrdiff_t>(set.GetCount());
                     ++i) {
                    if (set.GetAt(i)->IsType(type)) {
                        expected = set.GetAt(i);
                        expectedNext = i + 1;
                        break;
                    }
                }
                std::ptrdiff_t next = -1;
                EXPECT_EQ(set.FindLine(type, next, start), expected)
                    << step << ": type " << type << " from " << start;
                EXPECT_EQ(next, expectedNext) << step << ": type " << type << " from " << start;
            }
        }
    };
    const int cycle[] = {LINE_VIA, LINE_TO, LINE_FROM, LINE_CALL_ID, 300, LINE_CSEQ};
    for (int i = 0; i < 30; ++i)
        add(cycle[i % 6]);
    check("added");
    set.InsertAt(std::make_unique<CSipMessageLine>(MESSAGE_KIND_REQUEST, LINE_SDP_MEDIA), 0);
    check("inserted first");
    set.InsertAt(std::make_unique<CSipMessageLine>(MESSAGE_KIND_REQUEST, LINE_SDP_MEDIA), 23);
    check("inserted at the last kept type");
    ASSERT_TRUE(set.RemoveAndDelete(set.GetAt(0)));
    check("removed first");
    ASSERT_TRUE(set.RemoveAndDelete(set.GetAt(10)));
    check("removed among the kept");
    ASSERT_TRUE(set.RemoveAndDelete(set.GetAt(27)));
    check("removed past the kept");
    set.RemoveAll();
    check("emptied");
    add(LINE_CSEQ);
    check("added again");
}

TEST(SipMessage, WriteToFile) {
    testkit::TempDir dir;
    auto message = Parse(kInvite);
    ASSERT_TRUE(message->WriteToFile((dir / "invite.txt").string()));
    EXPECT_EQ(testkit::ReadFile(dir / "invite.txt"), kInvite);
    EXPECT_FALSE(message->WriteToFile((dir / "missing" / "x.txt").string()));
}

TEST(SipMessage, InstancesAreCounted) {
    const uint64_t created = CSipMessage::GetInstancesCreated();
    const uint64_t destroyed = CSipMessage::GetInstancesDestroyed();
    { auto message = Parse(kInvite); }
    EXPECT_EQ(CSipMessage::GetInstancesCreated(), created + 1);
    EXPECT_EQ(CSipMessage::GetInstancesDestroyed(), destroyed + 1);
}

} // namespace

namespace {

TEST(SipMessageParser, FailedParseIsLoggedWithoutCredentials) {
    testkit::TempDir dir;
    const std::string path = (dir / "sip.log").string();
    ASSERT_TRUE(OpenLogFile(path, true, LOG_ERROR));
    const std::string text =
        "REGISTER sip:r SIP/2.0\r\n"
        "Authorization: Digest username=\"alice\", response=\"0123456789abcdef\"\r\n"
        "CSeq: 1 REGISTER\r\n\r\n";
    CSipMessageParser parser;
    auto message = parser.ParseBuffer(text, 5);
    CloseLogFile();
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->IsValid());
    const std::string log = testkit::ReadFile(path);
    EXPECT_NE(log.find("errors occured while parsing the SIP message:"), std::string::npos) << log;
    EXPECT_NE(log.find("'Call-ID' field required in 'REGISTER' message"), std::string::npos);
    EXPECT_NE(log.find("REGISTER sip:r SIP/2.0"), std::string::npos);
    EXPECT_EQ(log.find("0123456789abcdef"), std::string::npos) << log;
}

} // namespace

namespace {

TEST(SipMessage, CheckRules) {
    struct Case {
        std::vector<const char*> lines;
        int code;
        const char* finding;
    };
    const Case cases[] = {
        {{"SIP/2.0 202 Accepted", "Expires: 60", "CSeq: 1 REFER"},
         13,
         "'Expires' field not applicable in 'REFER' response"},
        {{"INVITE sip:a@b SIP/2.0", "Warning: 399 h \"x\"", "CSeq: 1 INVITE"},
         13,
         "'Warning' field not applicable in 'INVITE' method"},
        {{"INVITE sip:a@b SIP/2.0", "Event: x", "CSeq: 1 INVITE"},
         6,
         "Rule not found for 'Event' field in 'INVITE' method"},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const char* line : c.lines)
            text.append(line).append("\r\n");
        auto message = Parse(text + "\r\n", 5);
        ASSERT_NE(message, nullptr);
        EXPECT_FALSE(message->CheckRules()); // the mandatory lines are missing
        EXPECT_TRUE(HasProblem(*message, c.code, c.finding)) << text;
        const std::size_t count = message->GetErrorCount();
        message->CheckRules(); // once only
        EXPECT_EQ(message->GetErrorCount(), count);
    }
    // At level 3 only the lines' own validity counts.
    auto lenient = Parse(Crlf({"INVITE sip:a@b SIP/2.0", "Event: x", "CSeq: 1 INVITE", ""}));
    EXPECT_TRUE(lenient->CheckRules());
    EXPECT_EQ(lenient->GetErrorCount(), 0u);
}

} // namespace

namespace {

TEST(SipMessage, ExpiresFromContactOrExpiresLine) {
    struct Case {
        std::vector<const char*> headers;
        int expires;
    };
    const Case cases[] = {
        {{"Contact: <sip:a@h>;expires=1200"}, 1200},
        {{"Expires: 300"}, 300},
        {{"Contact: <sip:a@h>;expires=1200", "Expires: 0"}, 1200},
        {{"Expires: 60", "Contact: <sip:a@h>;expires=3600"}, 3600},
        {{"Contact: <sip:a@h>"}, 0},
    };
    for (const Case& c : cases) {
        std::string text = "REGISTER sip:r SIP/2.0\r\nCSeq: 1 REGISTER\r\n";
        for (const char* header : c.headers)
            text.append(header).append("\r\n");
        auto message = Parse(text + "\r\n");
        EXPECT_EQ(message->GetExpires(), c.expires) << text;
    }
}

} // namespace

namespace {

TEST(SipMessage, EveryTruncationParses) {
    for (std::size_t length = 0; length <= kInvite.size(); ++length) {
        const std::string text = kInvite.substr(0, length);
        auto message = Parse(text);
        if (message == nullptr) {
            // Only while the CSeq line is not there yet.
            EXPECT_LT(length, kInvite.find("CSeq: 314159 INVITE") + 19);
            continue;
        }
        EXPECT_TRUE(message->IsValid());
        EXPECT_EQ(message->GetCallID(), "a84b4c76e66710@pc33.atlanta.example.com");
        EXPECT_EQ(message->GetCSeqNumber(), 314159);
        EXPECT_EQ(message->GetKind(), MESSAGE_KIND_REQUEST);
    }
}

} // namespace
