// The replay program's --detail-texts file: the detail text of every signalling row of every
// call and registration of a shared capture, as the call traces and the packet views ask for
// them, checked against what tshark 4.0 reads in the same frames.
#include "tests/capture/LinkFrames.h"
#include "tests/h323/H323Messages.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One text of the file: its lead line's fields and the text below it.
struct DetailBlock {
    std::string kind;       // "call" or "registration"
    std::string identifier; // the call's identifier, "-" for none
    std::string row;        // the row's description ("H.225 Setup", "RAS RRQ", ...)
    std::string text;
};

std::vector<DetailBlock> Blocks(const std::string& file) {
    std::vector<DetailBlock> blocks;
    size_t at = file.find("detail\t");
    while (at != std::string::npos) {
        const size_t lineEnd = file.find('\n', at);
        const size_t next = file.find("\ndetail\t", lineEnd);
        std::vector<std::string> fields;
        size_t begin = at;
        for (size_t tab = file.find('\t', begin); tab < lineEnd; tab = file.find('\t', begin)) {
            fields.push_back(file.substr(begin, tab - begin));
            begin = tab + 1;
        }
        fields.push_back(file.substr(begin, lineEnd - begin));
        if (fields.size() != 5)
            return {};
        const size_t end = next == std::string::npos ? file.size() : next + 1;
        blocks.push_back(
            {fields[1], fields[2], fields[4], file.substr(lineEnd + 1, end - lineEnd - 1)});
        at = next == std::string::npos ? next : next + 1;
    }
    return blocks;
}

std::map<std::string, int> CountByRow(const std::vector<DetailBlock>& blocks) {
    std::map<std::string, int> counts;
    for (const DetailBlock& block : blocks)
        ++counts[block.row];
    return counts;
}

bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

class ReplayDetailTextsTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    // The detail text file of a replay of a shared capture; empty when the replay failed.
    std::string Replay(const std::string& capture, const std::vector<std::string>& more = {}) {
        return ReplayFile(testkit::SharedTestData(capture), more);
    }
    std::string ReplayFile(const fs::path& capture, const std::vector<std::string>& more = {}) {
        testkit::ChildProcess replay;
        const fs::path texts = dir / "texts.txt";
        std::vector<std::string> arguments = {"--detail-texts", texts.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back(capture.string());
        if (!replay.Start(VANTORA_REPLAY_PROGRAM, arguments, dir.Path(), dir / "listing.txt",
                          {"TZ=UTC"}))
            return std::string();
        const std::optional<int> status = replay.Wait(120s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return std::string();
        return testkit::ReadFile(texts);
    }
};

TEST_F(ReplayDetailTextsTest, CallSignallingAndH245OfTheClassicH323Call) {
    const std::string file = Replay("wiki__rtp_example.raw.pcap");
    ASSERT_EQ(file.rfind("# detail texts: 1 calls, 0 registrations\n", 0), 0u) << file;
    const std::vector<DetailBlock> blocks = Blocks(file);
    ASSERT_EQ(blocks.size(), 16u) << file;

    // tshark: the four call-signalling messages of one call, in this order.
    const char* types[] = {"Setup", "Call Proceeding", "Alerting", "Connect"};
    for (size_t i = 0; i < 4; ++i) {
        const DetailBlock& block = blocks[i];
        SCOPED_TRACE(block.row);
        EXPECT_EQ(block.identifier, "F8FDF93ECD9ED6119AB2000476222017");
        EXPECT_EQ(block.text.rfind("Packet Number           : ", 0), 0u);
        EXPECT_TRUE(Has(block.text,
                        "Conference ID           : F8FDF93ECD9ED6119AB2000476222017\n"
                        "Call ID                 : C0FEF93ECD9ED6119AB2000476222017\n"));
        EXPECT_TRUE(Has(block.text, "\n\n\nvalue Q.931 ::= Call Signalling :\n{\n"));
        EXPECT_TRUE(Has(block.text, std::string("  Message Type - ") + types[i] + "\n"));
        EXPECT_TRUE(Has(block.text, "}\n\nvalue H323-UserInformation ::= {\n"));
        // tshark reads the callIdentifier c0fef93e-cd9e-d611-9ab2-000476222017 in all four.
        EXPECT_TRUE(Has(block.text, "guid 'C0FEF93ECD9ED6119AB2000476222017'H"));
    }
    // tshark's Setup: call reference 0x77f4, bearer speech / circuit mode / 64 kbit/s / H.221
    // and H.242, display 'm.jemec\000'; sent from 10.1.3.143:32803 to 10.1.6.18:1720.
    const std::string& setup = blocks[0].text;
    EXPECT_TRUE(
        Has(setup, "Source IP Address       : 10.1.3.143\nSource Port             : 32803\n"));
    EXPECT_TRUE(Has(setup, "  Call Reference\n    Length                              2 Octets\n"
                           "    Value                               30708\n"));
    EXPECT_TRUE(Has(setup, "      Value                             8090A5\n"));
    EXPECT_TRUE(Has(setup, "          Information Transfer Capability\n            Speech\n"));
    EXPECT_TRUE(Has(setup, "          Transfer Mode\n            Circuit Mode\n"));
    EXPECT_TRUE(Has(setup, "          Information Transfer Rate\n            64 k Bits/Sec\n"));
    EXPECT_TRUE(
        Has(setup, "          Information Layer 1 Protocol\n            H.221 and H.242\n"));
    EXPECT_TRUE(Has(setup,
                    "    Display Identifier\n      Length                            8 Octets\n"
                    "      Value                             6D2E6A656D65...\n"));
    EXPECT_TRUE(Has(setup, "h323-ID : \"m.jemec\""));
    EXPECT_TRUE(Has(setup, "destCallSignalAddress ipAddress : {\n        ip 10.1.6.18,\n"
                           "        port 1720\n"));

    // tshark's H.245 PDUs: two of each; the caller's OLC names its RTCP 10.1.3.143:5001.
    const std::map<std::string, int> counts =
        CountByRow(std::vector<DetailBlock>(blocks.begin() + 4, blocks.end()));
    const std::map<std::string, int> expected = {
        {"H.245 TCS", 2},     {"H.245 MSD", 2}, {"H.245 TCS Ack", 2},
        {"H.245 MSD Ack", 2}, {"H.245 OLC", 2}, {"H.245 OLC Ack", 2},
    };
    EXPECT_EQ(counts, expected);
    int olcs = 0;
    for (auto block = blocks.begin() + 4; block != blocks.end(); ++block) {
        EXPECT_TRUE(Has(block->text, "\n\n\nvalue MultimediaSystemControlMessage ::= "))
            << block->text;
        if (block->row == "H.245 OLC")
            olcs += Has(block->text, "network 10.1.3.143,\n        tsapIdentifier 5001\n") ? 1 : 0;
    }
    EXPECT_EQ(olcs, 1);
}

TEST_F(ReplayDetailTextsTest, RasMessagesOfRegistrationsAndAdmissions) {
    const std::vector<DetailBlock> blocks = Blocks(Replay("ndpi__h323.pcap"));
    ASSERT_FALSE(blocks.empty());
    // tshark's RAS messages (the malformed one aside), each printed as its RasMessage.
    std::map<std::string, int> ras;
    for (const DetailBlock& block : blocks) {
        const size_t at = block.text.find("\n\n\nvalue RasMessage ::= ");
        if (at == std::string::npos)
            continue;
        const size_t name = at + 24;
        ++ras[block.text.substr(name, block.text.find(' ', name) - name)];
        EXPECT_EQ(block.row.rfind("RAS ", 0), 0u) << block.row;
    }
    EXPECT_EQ(ras["registrationRequest"], 4);
    EXPECT_EQ(ras["registrationConfirm"], 3);
    EXPECT_EQ(ras["infoRequest"], 2);
    EXPECT_EQ(ras["disengageRequest"], 2);
    EXPECT_EQ(ras["admissionRequest"], 1);
    EXPECT_EQ(ras["admissionConfirm"], 1);
    EXPECT_EQ(ras["gatekeeperConfirm"], 1);

    // tshark's ABILIS Setup: packet mode bearer and calling party number '17', unknown type,
    // E.164 ISDN/telephony plan.
    bool abilis = false;
    for (const DetailBlock& block : blocks) {
        if (!Has(block.text, "h323-ID : \"ABILIS CPX 2000\"") || block.row != "H.225 Setup")
            continue;
        abilis = true;
        EXPECT_TRUE(Has(block.text, "          Transfer Mode\n            Packet Mode\n"));
        EXPECT_TRUE(Has(block.text, "    Calling Party Number Idenitfier\n"
                                    "      Length                            4 Octets\n"
                                    "      Value                             01803137\n"));
        EXPECT_TRUE(Has(block.text,
                        "          Type Of Number\n            Unknown\n"
                        "          Numbering Plan\n            ISDN/Telephony Numbering\n"));
    }
    EXPECT_TRUE(abilis);
}

// A disengage request that carries two H.460.9 reports (the vector of the h323 tests, which
// tshark reads as two final QosMonitoringReportData of 10.0.0.2:5004 with 12 packets lost and
// mean jitter 80, and of 10.0.0.2:5006 with 3 lost and jitter 40), sent to a gatekeeper.
TEST_F(ReplayDetailTextsTest, QosReportsOfADisengageRequest) {
    const testkit::Bytes drq = h323test::Hex(
        "3e000300004111111111111111111111111111111111002a232002110022222222222222222222222222222222"
        "430240000900004000010017200112000a000002138c400a000002138d0042000c0050400009000040000100"
        "17200112000a000002138e400a000002138f004200030028");
    const fs::path capture = dir / "drq.pcap";
    ASSERT_TRUE(testkit::WriteLinkTypeFile(
        capture, DLT_EN10MB,
        {{testkit::EthernetFrame(testkit::Ipv4Datagram(17, {10, 0, 0, 2}, {10, 0, 0, 9},
                                                       testkit::UdpDatagram(2000, 1719, drq))),
          1700000000000000}}));
    const std::vector<DetailBlock> blocks = Blocks(ReplayFile(capture));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].row, "RAS DRQ");
    const std::string& text = blocks[0].text;
    EXPECT_TRUE(Has(text, "\n\n\nvalue RasMessage ::= disengageRequest : {\n"));
    const size_t first = text.find("\n\nH.460.9 QOS Monitoring Report Data\n\n");
    const size_t second = text.find("\n\nH.460.9 QOS Monitoring Report Data\n\n", first + 1);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(text.find("H.460.9 QOS Monitoring Report Data", second + 3), std::string::npos);
    const std::string one = text.substr(first, second - first);
    const std::string two = text.substr(second);
    EXPECT_TRUE(Has(one, "ip 10.0.0.2,\n          port 5004\n")) << one;
    EXPECT_TRUE(Has(one, "cumulativeNumberOfPacketsLost 12,\n        meanJitter 80\n")) << one;
    EXPECT_TRUE(Has(two, "ip 10.0.0.2,\n          port 5006\n")) << two;
    EXPECT_TRUE(Has(two, "cumulativeNumberOfPacketsLost 3,\n        meanJitter 40\n")) << two;
    for (const std::string& report : {one, two})
        EXPECT_TRUE(Has(report, "\n\n\nLength = 23\n\n0000: 20 01 12 00 0A 00 00 02 13 "))
            << report;
}

TEST_F(ReplayDetailTextsTest, SipRowsComeAsTheirTraceTexts) {
    const std::vector<DetailBlock> blocks =
        Blocks(Replay("wiki__sip-rtp-g711.pcap", {"--figures"}));
    // tshark's sip,stat: ten SIP messages, all of the two calls.
    ASSERT_EQ(blocks.size(), 10u);
    for (const DetailBlock& block : blocks) {
        EXPECT_EQ(block.kind, "call");
        EXPECT_TRUE(Has(block.text, "\r\n** eom **\r\n")) << block.text;
    }
    EXPECT_EQ(CountByRow(blocks)["INVITE Request"], 2);
}

TEST_F(ReplayDetailTextsTest, AFileThatCannotBeWrittenFailsBeforeTheRun) {
    testkit::ChildProcess replay;
    ASSERT_TRUE(replay.Start(VANTORA_REPLAY_PROGRAM,
                             {"--detail-texts", (dir / "missing" / "texts.txt").string(),
                              testkit::SharedTestData("wiki__rtp_example.raw.pcap").string()},
                             dir.Path(), dir / "output.txt", {}));
    const std::optional<int> status = replay.Wait(60s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string output = testkit::ReadFile(dir / "output.txt");
    EXPECT_TRUE(Has(output, "replay: cannot write the detail texts to ")) << output;
    EXPECT_FALSE(Has(output, "Frames:")) << output;
}

} // namespace
