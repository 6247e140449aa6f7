// The detail texts of stored H.323 packets: Q.931 messages field by field with their H.225.0
// contents and embedded H.245, H.245 messages, and RAS messages with their H.460.9 reports.
// Whole texts are compared with the files in tests/data/h323/detail/ byte for byte; setting
// VANTORA_WRITE_GOLDEN=1 writes them instead (read every one before keeping it).
#include "h323/H323DetailText.h"

#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "h323/Asn1Setup.h"
#include "h323/CappedText.h"
#include "h323/H323Call.h"
#include "h323/H323RowText.h"
#include "h323/RasDetailText.h"
#include "tests/h323/DetailTextVectors.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace detailtest;
using h323test::Hex;

CClock_Time TimeOf(int64_t microseconds) {
    CClock_Time time;
    time.SetTime(microseconds);
    return time;
}

using DetailText = void (*)(const CVoIPCall*, const std::string&, const std::string&, int, int,
                            const uint8_t*, std::string&, int, int, const CClock_Time&, int);

// The text without its packet header.
std::string TextOf(DetailText text, const Bytes& message) {
    std::string out = "left from before";
    text(nullptr, "10.0.0.5", "10.0.0.9", 1720, 30000, message.data(), out,
         static_cast<int>(message.size()), 0, TimeOf(0), 0);
    return out;
}

std::string Q931Text(const Bytes& message) {
    return TextOf(H323DetailText, message);
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& text) {
    const auto path = testkit::TestData("h323/detail/" + name + ".txt");
    if (const char* write = std::getenv("VANTORA_WRITE_GOLDEN");
        write && std::string(write) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return ::testing::AssertionSuccess();
    }
    const std::string expected = testkit::ReadFile(path);
    if (expected == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " differs; the text is:\n" << text;
}

class H323DetailTextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitASN1Decoders(), 0); }
};

// A Setup with a bearer capability (unrestricted digital, 64 kbit/s, H.221), a display "Test"
// and an H.225.0 Setup proposing two G.711 a-law fastStart channels. tshark shows call
// reference 0x002a, the display 'Test\000', and fastStart items of 18 and 33 octets: channel 1
// (RTCP 10.0.0.5:5001) and channel 2 (RTCP 10.0.0.5:5003, reverse media 10.0.0.5:5002).
Bytes SetupMessage() {
    return Q931(42, 0x05, {0x04, 0x03, 0x88, 0x90, 0xA5, 0x28, 0x05, 'T', 'e', 's', 't', 0},
                SetupWithTwoFastStartChannels());
}

// A DRQ with two H.460.9 final reports: tshark reads both as QosMonitoringReportData, the first
// of 10.0.0.2:5004 (12 lost, mean jitter 80), the second of 10.0.0.2:5006 (3 lost, jitter 40).
Bytes DisengageWithTwoReports() {
    return RasWithGenericData(
        {ReportElement(QosReport(5004, 12, 80)), ReportElement(QosReport(5006, 3, 40))});
}

TEST_F(H323DetailTextTest, VectorsAreTheOnesTsharkRead) {
    EXPECT_EQ(SetupMessage(),
              Hex("0802002a0504038890a5280554657374007e006c052080060008914a000400001111111111111"
                  "11111111111111111110031101100222222222222222222222222222222223602120000000c20"
                  "13800a040001000a0000051389214000010c2013800a040001000a000005138b4c2013800a100"
                  "001000a000005138a02800100"));
    EXPECT_EQ(DisengageWithTwoReports(),
              Hex("3e000300004111111111111111111111111111111111002a232002110022222222222222222222"
                  "222222222222430240000900004000010017200112000a000002138c400a000002138d0042000c"
                  "005040000900004000010017200112000a000002138e400a000002138f004200030028"));
}

TEST_F(H323DetailTextTest, GoldenTexts) {
    struct Case {
        const char* name;
        DetailText text;
        Bytes message;
    };
    const Case cases[] = {
        // Header and message type only, then the closing brace.
        {"five_octets", H323DetailText, Hex("080277f405")},
        // A Release Complete whose cause is Normal Call Clearing (0x90).
        {"cause_normal_call_clearing", H323DetailText, Hex("0802f7f45a08028090")},
        // Type 0x7F: its value line without length, its elements left out.
        {"unknown_message_type", H323DetailText, Hex("0802000a7f080280902805414243")},
        {"setup_two_fast_start", H323DetailText, SetupMessage()},
        {"drq_two_qos_reports", RASDetailText, DisengageWithTwoReports()},
        // wiki__rtp_example.raw.pcap frame 28: the caller's OpenLogicalChannel.
        {"h245_open_logical_channel", H245DetailText, Hex(h323test::kOlcFromCaller)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(MatchesGolden(c.name, TextOf(c.text, c.message))) << c.name;
}

TEST_F(H323DetailTextTest, HeaderFlagPutsThePacketDetailOfTheCallFirst) {
    CH323Call call;
    call.SetSourceE164("100");
    call.SetDestH323ID("bob");
    call.SetConferenceID("F8FD");
    call.SetCallID("C0FE");
    const CClock_Time time = TimeOf(1027680000123456);
    const Bytes message = Hex(h323test::kReleaseComplete);
    for (DetailText text : {H323DetailText, H245DetailText, RASDetailText}) {
        std::string expected;
        PacketDetailCall detail;
        detail.kind = PacketDetailCall::Kind::H323;
        detail.sourceE164 = "100";
        detail.destH323Id = "bob";
        detail.conferenceId = "F8FD";
        detail.callId = "C0FE";
        FormatPacketDetail(&detail, expected, time, "10.1.6.18", "10.1.3.143", 1720, 32803);
        std::string out;
        text(&call, "10.1.6.18", "10.1.3.143", 1720, 32803, message.data(), out,
             static_cast<int>(message.size()), 7010, time, 1);
        EXPECT_EQ(out, expected + TextOf(text, message));
    }
}

struct Expectation {
    const char* what;
    const char* message;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

TEST_F(H323DetailTextTest, ElementDecodes) {
    const Expectation cases[] = {
        {"cause 0x81",
         "0802f7f45a08028081",
         {"            Class : Normal Event\n            Value : Unallocated Number\n"},
         {}},
        {"cause of two octets with octet 3a",
         "0802f7f45a08020003",
         {"        Octet 3a\n          Extension\n            Extension Bit is Not Set\n"
          "          Recommendation\n            X.21\n"},
         {"Octet 4", "Cause Value"}},
        {"cause of one octet",
         "0802f7f45a080182",
         {"          Location\n            Public Network Serving Local User\n"},
         {"Octet 3a", "Octet 4"}},
        {"display of length 0 shows six octets",
         "0802f7f4052800a104038890a5",
         {"    Display Identifier\n      Length                            0 Octets\n"
          "      Value                             A104038890A5...\n"},
         {}},
        {"more data ends the walk",
         "0802f7f405a02805414243",
         {"    More Data Idenitfier\n    Length                              01 Octet\n"
          "    Value                               A0\n}\n"},
         {"Display"}},
        {"shift does not",
         "0802f7f405902805414243",
         {"    Shift Identifier\n", "    Display Identifier\n"},
         {}},
        {"forbidden type",
         "0802f7f40f2805414243",
         {"  Message Type - Connect Acknowledge - FORBIDDEN\n    Length"},
         {"Q.931 Information Elements", "Display"}},
        {"multirate bearer",
         "0802f7f4050404889882a5",
         {"      Value                             889882A5\n",
          "            Multirate (64 k Bits/Sec Base Rate)\n        Octet 4.1\n"
          "          Extension\n            Extension Bit is Set\n"
          "          Rate Multiplier = 2\n        Octet 5\n"},
         {}},
        {"calling party number",
         "0802f7f4056c0481803137",
         {"    Calling Party Number Idenitfier\n      Length                            4 Octets\n"
          "      Value                             81803137\n      Decode :\n        Octet 3\n"
          "          Extension\n            Extension Bit is Set\n          Type Of Number\n"
          "            Unknown\n          Numbering Plan\n            ISDN/Telephony Numbering\n"},
         {}},
        {"called party number of a type without plan",
         "0802f7f40570025131",
         {"          Type Of Number\n            Reserved Value\n"
          "          Numbering Plan\n            Reserved Value\n"},
         {}},
        {"call state and progress",
         "0802f7f4031401c21e028288",
         {"          Coding Standard\n            Standard Defined For Network\n"
          "          Call State\n            Overlap Sending\n",
          "          Location\n            Public Network Serving The Local User\n        Octet 4\n"
          "          Extension\n            Extension Bit is Set\n          Progress Description\n"
          "            In Band Information Or An Appropriate Pattern Is Now Available\n"},
         {}},
        {"redirecting number",
         "0802f7f4057407a1238f31323334",
         {"          Numbering Plan ID\n            ISDN / Telephony Numbering Plan\n",
          "          Presentation Indicator\n            Presentation Restricted\n"
          "          Screening Indicator\n            Network Provided\n",
          "          Reason For Redirection\n            Call Forwarding Unconditional Or "
          "Systematic Call Redirection\n        Number Digits                   313233...\n"},
         {}},
        {"unknown element",
         "0802f7f405420201ff",
         {"    Unknown Information Element Identifier - (42)\n"
          "      Length                            2 Octets\n"
          "      Value                             01...\n"},
         {}},
        {"one-line and keypad elements",
         "0802f7f4051c03aabbcc2c023132",
         {"    Facility Identifier                 3 Octets\n"
          "    Keypad Facility Identifier          2 Octets\n"
          "      Value                             3132\n"},
         {}},
    };
    for (const Expectation& c : cases) {
        const std::string text = Q931Text(Hex(c.message));
        for (const char* piece : c.present)
            EXPECT_NE(text.find(piece), std::string::npos) << c.what << ": lacks\n"
                                                           << piece << "\nin\n"
                                                           << text;
        for (const char* piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << c.what << ": has " << piece;
        EXPECT_EQ(text.substr(text.size() - 2), "}\n") << c.what;
    }
}

// A decode ends with the element: the octets after it are the next element's, never its own.
TEST_F(H323DetailTextTest, DecodesStopAtTheElementsEnd) {
    const std::string text = Q931Text(Hex("0802f7f40504028890280541424344"));
    EXPECT_NE(text.find("      Value                             889028\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("            64 k Bits/Sec\n    Display Identifier\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Octet 5"), std::string::npos) << text;
}

TEST_F(H323DetailTextTest, CutShortMessagesShowWhatTheyHoldAndSaySo) {
    struct Case {
        const char* message;
        const char* line;
    };
    const Case cases[] = {
        {"0802f7", "  This Q.931 Message Is Cut Short : 3 Of 5 Header Octets Present\n}\n"},
        {"0802f7f405080380", "      This Information Element Is Cut Short : 1 Of 3 Octets "
                             "Present\n}\n"},
        {"0802f7f40508", "    Information Element (08) Is Cut Short : Its Length Octet Is "
                         "Missing\n}\n"},
        {"0802f7f4057e00", "    User To User\n      This Information Element Is Cut Short : "
                           "Its Length Octets Are Missing\n}\n\n"},
        {"0802f7f4057e00100520", "      This Information Element Is Cut Short : 2 Of 16 "
                                 "Octets Present\n}\n\n      Could Not ASN.1 Decode This H.225 "
                                 "PDU: "},
    };
    for (const Case& c : cases) {
        const std::string text = Q931Text(Hex(c.message));
        EXPECT_NE(text.find(c.line), std::string::npos) << c.message << ":\n" << text;
    }

    // Every cut of a whole Setup: never a read past the cut, a text that ends in a closing
    // brace or in a line that says what went wrong.
    const Bytes setup = SetupMessage();
    for (size_t size = 0; size < setup.size(); ++size) {
        const Bytes cut(setup.begin(), setup.begin() + static_cast<std::ptrdiff_t>(size));
        const std::string text = Q931Text(cut);
        ASSERT_FALSE(text.empty()) << size;
        const bool closed = text.size() >= 2 && text.substr(text.size() - 2) == "}\n";
        const bool told = text.find("Cut Short") != std::string::npos ||
                          text.find("Could Not ASN.1 Decode") != std::string::npos;
        EXPECT_TRUE(closed || told) << size << ":\n" << text;
    }
}

TEST_F(H323DetailTextTest, UndecodableValuesGiveTheirErrorLines) {
    // An H.245 message cut inside: its error line, nothing else.
    const Bytes olc = Hex(h323test::kOlcFromCaller);
    const std::string h245 = TextOf(H245DetailText, Bytes(olc.begin(), olc.begin() + 5));
    EXPECT_EQ(h245.rfind("      Could Not ASN.1 Decode This H.245 PDU: ", 0), 0u) << h245;
    EXPECT_EQ(h245.find('\n'), h245.size() - 1) << h245;

    const std::string ras = TextOf(RASDetailText, Hex("3e0003"));
    EXPECT_EQ(ras.rfind("      Could Not ASN.1 Decode This RAS H.225 PDU: ", 0), 0u) << ras;

    // A fastStart element that does not decode says so; the next one is printed all the same.
    std::string out;
    const Bytes bad = {0xFF};
    EXPECT_EQ(PrintFastStartElement(static_cast<int>(bad.size()), bad.data(), out), 0);
    EXPECT_EQ(out.rfind("An Error Occured When Decoding An H.225 ASN.1 Message.\nASN", 0), 0u)
        << out;
    const Bytes good = AudioChannel(3, {10, 0, 0, 7}, 6001, false);
    EXPECT_EQ(PrintFastStartElement(static_cast<int>(good.size()), good.data(), out), 1);
    EXPECT_NE(out.find("value OpenLogicalChannel ::= {"), std::string::npos) << out;
    EXPECT_NE(out.find("network 10.0.0.7"), std::string::npos) << out;
}

TEST_F(H323DetailTextTest, OnlyReportsOfTheirIdsInDisengagesAndResponsesArePrinted) {
    const Bytes report = QosReport(5004, 12, 80);
    struct Case {
        const char* what;
        Bytes message;
        size_t reports;
    };
    const Case cases[] = {
        {"parameter id 2", RasWithGenericData({ReportElement(report, 2)}), 0},
        {"content not raw", RasWithGenericData({ReportElement(report, 1, false)}), 0},
        {"an admission request", RasWithGenericData({ReportElement(report)}, "admissionRequest"),
         0},
        {"a disengage confirm", RasWithGenericData({ReportElement(report)}, "disengageConfirm"), 1},
        {"one of three elements",
         RasWithGenericData(
             {ReportElement(report, 2), ReportElement(report), ReportElement(report, 1, false)}),
         1},
    };
    for (const Case& c : cases) {
        const std::string text = TextOf(RASDetailText, c.message);
        ASSERT_EQ(text.rfind("value RasMessage ::= ", 0), 0u) << c.what << ":\n" << text;
        size_t found = 0;
        for (size_t at = text.find("H.460.9 QOS Monitoring Report Data"); at != std::string::npos;
             at = text.find("H.460.9 QOS Monitoring Report Data", at + 1))
            ++found;
        EXPECT_EQ(found, c.reports) << c.what << ":\n" << text;
    }

    // A report that does not decode: its heading and the runtime's whole error text, after the
    // message's own text.
    const std::string text = TextOf(RASDetailText, RasWithGenericData({ReportElement({0xFF})}));
    const size_t heading = text.find("\n\nH.460.9 QOS Monitoring Report Data\n\nH.460.9 ASN.1 "
                                     "ERROR - ASN");
    EXPECT_NE(heading, std::string::npos) << text;
    EXPECT_LT(text.find("value RasMessage ::= disengageRequest : {"), heading);
}

TEST_F(H323DetailTextTest, LongTextsAreCutBetweenElements) {
    // 6,000 display elements of ten octets: far more text than the limit.
    Bytes elements;
    for (int i = 0; i < 6000; ++i) {
        elements.insert(elements.end(), {0x28, 0x0A});
        elements.insert(elements.end(), 10, static_cast<uint8_t>('a' + i % 26));
    }
    const std::string text = Q931Text(Q931(1, 0x05, elements, {}));
    ASSERT_LT(text.size(), kH323DetailTextLength);
    const std::string cut(CappedText::kCutLine);
    ASSERT_EQ(text.substr(text.size() - cut.size()), cut);
    // The last element before the cut is whole: its heading, length and value lines.
    const std::string before = text.substr(0, text.size() - cut.size());
    const size_t last = before.rfind("    Display Identifier\n");
    EXPECT_EQ(before.substr(last), "    Display Identifier\n"
                                   "      Length                            10 Octets\n"
                                   "      Value                             " +
                                       before.substr(before.size() - 16));
    EXPECT_EQ(before.substr(before.size() - 4), "...\n");

    // Value notation is cut between two lines.
    Bytes tunnelled;
    std::string h245Text;
    const Bytes olc = AudioChannel(1, {10, 0, 0, 5}, 5001, true);
    for (int i = 0; i < 2000; ++i)
        PrintFastStartElement(static_cast<int>(olc.size()), olc.data(), h245Text);
    ASSERT_LT(h245Text.size(), kH323DetailTextLength);
    EXPECT_EQ(h245Text.substr(h245Text.size() - cut.size()), cut);
    EXPECT_EQ(h245Text[h245Text.size() - cut.size() - 1], '\n');
}

TEST_F(H323DetailTextTest, RowsGiveTheTextOfTheirLayer) {
    CPacketRow row;
    const Bytes message = Hex(h323test::kReleaseComplete);
    row.bytes.assign(message.data(), message.data() + message.size());
    row.addresses = RowAddresses::Make("10.1.6.18", "10.1.3.143");
    row.sourcePort = 1720;
    row.destPort = 32803;
    row.captureTime = TimeOf(1027680000123456);
    row.packetType = 7010;
    std::string out;
    ASSERT_TRUE(H323RowDetailText(nullptr, row, out, 1));
    std::string expected;
    H323DetailText(nullptr, "10.1.6.18", "10.1.3.143", 1720, 32803, message.data(), expected,
                   static_cast<int>(message.size()), 7010, row.captureTime, 1);
    EXPECT_EQ(out, expected);
    EXPECT_NE(out.find("  Message Type - Release Complete\n"), std::string::npos);

    row.packetType = LAYER_SIP;
    out = "kept";
    EXPECT_FALSE(H323RowDetailText(nullptr, row, out, 1));
    EXPECT_EQ(out, "kept");
}

// The print worlds are shared: texts asked for on several threads at once come out as on one.
TEST_F(H323DetailTextTest, ConcurrentCallersGetWholeTexts) {
    const Bytes setup = SetupMessage();
    const Bytes drq = DisengageWithTwoReports();
    const std::string setupText = Q931Text(setup);
    const std::string drqText = TextOf(RASDetailText, drq);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (Q931Text(setup) != setupText || TextOf(RASDetailText, drq) != drqText)
                    ++mismatches[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
