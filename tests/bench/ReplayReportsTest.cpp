// The replay program with its reports on: the Call, Error, CDR and RTCP XR Summary files of a
// shared capture, in each output form, hold one row per call of the capture, ended or still up
// at its end, with the identities, times and stream figures the replay lists for it; the HTML
// files read as whole tables with Python's HTML parser.
#include "tests/kit/ChildProcess.h"
#include "tests/kit/HtmlTable.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testkit::Lines;
using testkit::Split;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string WithoutSeparators(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

// One call of the replay's listing and the live streams it lists for it.
struct ListedCall {
    std::string protocol;
    std::string state;
    std::string start; // "YYYY-MM-DD hh:mm:ss" (UTC)
    std::string end;
    std::string source;
    std::string destination;
    // By side: the columns of each stream line, finished pieces first, the live piece last.
    std::map<std::string, std::vector<std::vector<std::string>>> streams;
};

// The piece of a side that carried the call's talk: the live one when it was rated, else the
// longest rated piece before it (the telephone events after the talk come under an SSRC of
// their own).
const std::vector<std::string>& TalkPiece(const std::vector<std::vector<std::string>>& lines) {
    auto rated = [](const std::vector<std::string>& line) { return line[12] != "0.0"; };
    if (rated(lines.back()))
        return lines.back();
    const std::vector<std::string>* best = &lines.back();
    bool found = false;
    for (const std::vector<std::string>& line : lines) {
        if (rated(line) && (!found || std::stoull(line[7]) > std::stoull((*best)[7]))) {
            best = &line;
            found = true;
        }
    }
    return *best;
}

std::map<std::string, ListedCall> ListedCalls(const std::string& listing) {
    std::map<std::string, ListedCall> calls;
    for (const std::string& line : Lines(listing)) {
        const std::vector<std::string> c = Split(line, "\t");
        if (c[0] == "call" && c.size() == 8)
            calls[c[2]] = {c[1], c[3], c[4].substr(0, 19), c[5], c[6], c[7], {}};
        else if (c[0] == "stream" && c.size() == 16 && calls.count(c[1]) != 0)
            calls[c[1]].streams[c[2]].push_back(c);
    }
    return calls;
}

class ReplayReportsTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    // Runs the replay of a shared capture with its reports in `format`; the listing it printed.
    std::string Replay(const std::string& capture, int format) {
        return ReplayFile(testkit::SharedTestData(capture), format);
    }
    std::string ReplayFile(const fs::path& capture, int format) {
        const fs::path folder = dir / ("form" + std::to_string(format));
        fs::create_directories(folder);
        testkit::ChildProcess replay;
        const fs::path output = folder / "listing.txt";
        if (!replay.Start(VANTORA_REPLAY_PROGRAM,
                          {"--reports", folder.string(), "--report-format", std::to_string(format),
                           capture.string()},
                          folder, output, {"TZ=UTC"}))
            return "(not started)";
        const std::optional<int> status = replay.Wait(120s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return "(failed)";
        return testkit::ReadFile(output);
    }
    std::string Report(int format, const std::string& name) const {
        return testkit::ReadFile(dir / ("form" + std::to_string(format)) / "Reports" / name);
    }
    // The rows of a tab-separated report (its head line left out).
    std::vector<std::vector<std::string>> TabRows(const std::string& name) const {
        std::vector<std::vector<std::string>> rows;
        const std::vector<std::string> lines = Lines(Report(2, name));
        for (size_t i = 1; i < lines.size(); ++i)
            rows.push_back(Split(lines[i], "\t"));
        return rows;
    }
    // The table of an HTML report as Python's parser reads it; fails on a malformed page.
    ::testing::AssertionResult HtmlTable(const std::string& name,
                                         std::vector<std::vector<std::string>>& rows) const {
        std::string problem;
        // An HTML report is written to the ".htm" file of its name.
        const std::string file = name.substr(0, name.rfind('.')) + ".htm";
        if (!testkit::ReadHtmlTable(dir / "form0" / "Reports" / file, rows, &problem))
            return ::testing::AssertionFailure() << problem;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ReplayReportsTest, EndedCallsOfSharedCapturesLeaveTheirRowsInEveryForm) {
    if (testkit::FindInstalledProgram("python3").empty())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* capture;
        size_t rtcpRows;  // RTCP streams with packets in the ended calls
        size_t rogueRtcp; // RTCP streams with packets beside rogue streams
    };
    const Case cases[] = {{"wiki__sip-rtp-g711.pcap", 0, 0},
                          {"wiki__aaa.pcap", 0, 1},
                          {"wiki__SIP_DTMF2.cap.pcap", 0, 0},
                          {"heplify__sip_ipv4_tcp.pcap", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        std::string listing;
        for (int format = 0; format < 3; ++format)
            listing = Replay(c.capture, format);
        const std::map<std::string, ListedCall> calls = ListedCalls(listing);
        std::set<std::string> listed;
        size_t ended = 0;
        size_t failed = 0;
        for (const auto& [id, call] : calls) {
            listed.insert(id);
            if (call.end != "-") {
                ++ended;
                failed += call.state == "Error" ? 1 : 0;
            }
        }
        ASSERT_NE(ended, 0u) << listing;

        // Tab-separated: one Call Summary row per call, as the replay lists it; a call still up
        // at the end of the capture is "Connected", without an end.
        const auto rows = TabRows("CallSummary.txt");
        ASSERT_EQ(rows.size(), listed.size());
        std::set<std::string> rowIds;
        for (const std::vector<std::string>& row : rows) {
            ASSERT_EQ(row.size(), 63u);
            const std::string& id = row[12];
            rowIds.insert(id);
            ASSERT_EQ(calls.count(id), 1u) << id;
            const ListedCall& call = calls.at(id);
            EXPECT_EQ(row[5], call.protocol);
            EXPECT_EQ(row[1], call.start);
            if (call.end == "-") {
                EXPECT_EQ(row[2], "");
                EXPECT_EQ(row[3], "Connected");
            } else {
                EXPECT_EQ(row[2], call.end.substr(0, 19));
                EXPECT_EQ(row[3], call.state == "Error" ? "Failed" : "Passed");
            }
            EXPECT_EQ(row[6], call.source);
            EXPECT_EQ(row[9], call.destination);
            // The streams' packets, codecs and listening R factors.
            const std::pair<const char*, int> sides[] = {{"source-audio", 14}, {"dest-audio", 27}};
            for (const auto& [side, first] : sides) {
                const auto stream = call.streams.find(side);
                if (stream == call.streams.end()) {
                    EXPECT_EQ(WithoutSeparators(row[first + 1]), "0") << side;
                    continue;
                }
                const std::vector<std::string>& s = TalkPiece(stream->second);
                EXPECT_EQ(row[first], s[6]) << side;
                EXPECT_EQ(WithoutSeparators(row[first + 1]), s[7]) << side;
                EXPECT_EQ(WithoutSeparators(row[first + 10]), s[8]) << side;
                EXPECT_EQ(row[first + 8], s[12].substr(0, s[12].find('.'))) << side;
            }
        }
        EXPECT_EQ(rowIds, listed);
        EXPECT_EQ(TabRows("ErrorSummary.txt").size(), failed);

        const auto cdr = TabRows("CDR.txt");
        ASSERT_EQ(cdr.size(), listed.size());
        for (const std::vector<std::string>& row : cdr) {
            ASSERT_EQ(row.size(), 11u);
            ASSERT_EQ(calls.count(row[10]), 1u) << row[10];
            EXPECT_EQ(row[0], calls.at(row[10]).state);
            EXPECT_EQ(row[4], calls.at(row[10]).protocol);
        }
        const auto xr = TabRows("RTCPXRSummary.txt");
        EXPECT_EQ(xr.size(), c.rtcpRows + c.rogueRtcp);
        size_t rogueXrLines = 0;
        for (const std::string& line : Lines(listing))
            rogueXrLines += line.starts_with("xr\t") ? 1 : 0;
        EXPECT_EQ(rogueXrLines, c.rogueRtcp);
        for (const std::vector<std::string>& row : xr)
            EXPECT_EQ(row.size(), 30u);

        // HTML: whole tables, a heading row and the same rows and values as the tab form.
        struct Kind {
            const char* file;
            size_t cells;
            std::vector<std::vector<std::string>> tab;
        };
        const Kind kinds[] = {{"CallSummary.txt", 62, rows},
                              {"CDR.txt", 11, cdr},
                              {"RTCPXRSummary.txt", 30, xr},
                              {"ErrorSummary.txt", 62, TabRows("ErrorSummary.txt")},
                              {"WatchSummary.txt", 62, {}}};
        for (const Kind& kind : kinds) {
            std::vector<std::vector<std::string>> table;
            ASSERT_TRUE(HtmlTable(kind.file, table));
            ASSERT_EQ(table.size(), kind.tab.size() + 1) << kind.file;
            for (size_t r = 0; r < table.size(); ++r) {
                ASSERT_EQ(table[r].size(), kind.cells) << kind.file << " row " << r;
                if (r == 0)
                    continue;
                for (size_t i = 0; i < kind.cells; ++i) {
                    const std::string value = kind.tab[r - 1][i];
                    std::string words;
                    for (const std::string& word : Split(value, " "))
                        if (!word.empty())
                            words += (words.empty() ? "" : " ") + word;
                    EXPECT_EQ(table[r][i], words) << kind.file << " row " << r << " cell " << i;
                }
            }
        }

        // Fixed-width: rows of the layouts' widths, each on its own line.
        const std::pair<const char*, size_t> widths[] = {
            {"CallSummary.txt", 923}, {"CDR.txt", 240}, {"RTCPXRSummary.txt", 701}};
        for (const auto& [file, width] : widths) {
            const std::vector<std::string> lines = Lines(Report(1, file));
            size_t rowsOfWidth = 0;
            for (const std::string& line : lines)
                rowsOfWidth += line.size() == width ? 1 : 0;
            const size_t heads = std::string(file) == "CallSummary.txt" ? 5 : 2;
            const size_t expected = std::string(file) == "CDR.txt"             ? cdr.size()
                                    : std::string(file) == "RTCPXRSummary.txt" ? xr.size()
                                                                               : rows.size();
            EXPECT_EQ(rowsOfWidth, heads + expected) << file;
            EXPECT_NE(Report(1, file).find("Concluded: "), std::string::npos) << file;
        }
    }
}

// The rogue streams of a capture without signalling: one row each, with the addresses, codec,
// packets and losses the replay lists for it.
TEST_F(ReplayReportsTest, RogueStreamsLeaveOneRowEach) {
    const std::string listing = Replay("wiki__Prueba2.pcap", 2);
    std::multiset<std::string> listed[2];
    for (const std::string& line : Lines(listing)) {
        const std::vector<std::string> c = Split(line, "\t");
        if (c[0] != "stream" || c.size() != 16 || (c[2] != "rogue-audio" && c[2] != "rogue-video"))
            continue;
        auto address = [](std::string text) { return text.replace(text.rfind(':'), 1, "::"); };
        listed[c[2] == "rogue-audio" ? 0 : 1].insert(address(c[3]) + " " + address(c[4]) + " " +
                                                     c[6] + " " + c[7] + " " + c[8]);
    }
    ASSERT_FALSE(listed[0].empty()) << listing;
    const std::pair<const char*, size_t> files[] = {{"RogueAudioSummary.txt", 16},
                                                    {"RogueVideoSummary.txt", 14}};
    for (int kind = 0; kind < 2; ++kind) {
        std::multiset<std::string> rows;
        for (const std::vector<std::string>& row : TabRows(files[kind].first)) {
            ASSERT_EQ(row.size(), files[kind].second) << files[kind].first;
            rows.insert(row[3] + " " + row[4] + " " + row[5] + " " + row[6] + " " +
                        WithoutSeparators(row.back()));
        }
        EXPECT_EQ(rows, listed[kind]) << files[kind].first;
    }
}

// RTCP that no signalling announced, beside rogue streams (from the port above the stream's source
// port to the port above its destination port): each such RTCP stream is listed with its packets
// and with the last RTCP XR VoIP metrics block it carried, as tshark decodes it (`tshark -r F -d
// udp.port==5201,rtcp -d udp.port==5229,rtcp -d udp.port==5233,rtcp -d udp.port==49153,rtcp -d
// udp.port==5563,rtcp -O rtcp`), and leaves its RTCP XR Summary row. RTCP that comes before its
// stream's first RTP packet is not taken (frame 1973, frames 2764 to 2801 of wiki__Prueba2); a
// block on an SSRC that neither the stream nor its answer carries reports nothing (frames 1595
// and 3171). rogue_rtcp_xr.pcap is frames 2205 to 2285 of wiki__Prueba2 on ports 5200 and 5201.
TEST_F(ReplayReportsTest, RtcpXrOfRogueStreamsAsTsharkDecodesIt) {
    struct Case {
        const char* source;
        const char* destination;
        const char* packets;
        const char* reports;
        // sender and source SSRC, loss and discard rate, burst and gap density (%), burst and
        // gap duration, round trip and end system delay (ms), R factor, external R factor,
        // listening and conversational MOS ("-": unavailable, or no report at all)
        std::vector<std::string> figures;
    };
    const std::vector<std::string> none(14, "-");
    const std::vector<std::string> fromB1 = {"0xB50CD87C", "0xB50CD87C", "0.00", "0.00", "0.00",
                                             "0.00",       "0",          "2560", "0",    "65",
                                             "-",          "-",          "-",    "-"};
    const std::vector<std::string> fromC = {"0x3C831436", "0xB50CD87C", "0.00", "0.00", "0.00",
                                            "0.00",       "0",          "2000", "0",    "0",
                                            "92",         "-",          "4.1",  "4.1"};
    const std::vector<std::string> fromB3 = {"0xB50CD87C", "0xB50CD87C", "0.00", "0.00", "0.00",
                                             "0.00",       "0",          "0",    "0",    "20",
                                             "-",          "-",          "-",    "-"};
    const std::vector<std::string> fromD = {"0x90C71B9D", "0x90C71B9D", "0.00", "0.00", "0.00",
                                            "0.00",       "0",          "0",    "0",    "0",
                                            "-",          "-",          "-",    "-"};
    struct Capture {
        fs::path file;
        std::vector<Case> streams;
    };
    const Capture captures[] = {
        {testkit::TestData("accuracy/media/rogue_rtcp_xr.pcap"),
         {{"192.168.40.121:5201", "192.168.110.12:5229", "1", "1", fromC},
          {"192.168.110.12:5229", "192.168.40.121:5201", "1", "1", fromB1}}},
        {testkit::SharedTestData("wiki__Prueba2.pcap"),
         {{"192.168.40.121:5201", "192.168.103.25:49153", "2", "0", none},
          {"192.168.40.121:5201", "192.168.110.12:5229", "2", "1", fromC},
          {"192.168.110.12:5229", "192.168.40.121:5201", "3", "3", fromB3},
          {"192.168.110.12:5233", "192.168.40.121:5201", "2", "2", fromD},
          {"192.168.40.121:5201", "192.168.110.12:5231", "1", "0", none},
          {"192.168.40.121:5201", "192.168.110.12:5233", "1", "0", none},
          {"192.168.40.121:5201", "192.168.103.17:5563", "2", "0", none}}},
    };
    for (const Capture& capture : captures) {
        SCOPED_TRACE(capture.file.string());
        if (!fs::exists(capture.file))
            GTEST_SKIP() << capture.file << " not found";
        const std::string listing = ReplayFile(capture.file, 2);
        std::map<std::string, std::vector<std::string>> listed;
        for (const std::string& line : Lines(listing)) {
            const std::vector<std::string> c = Split(line, "\t");
            if (c[0] != "xr")
                continue;
            ASSERT_EQ(c.size(), 21u) << line;
            EXPECT_EQ(c[1], "-");
            EXPECT_EQ(c[2], "rogue-audio");
            listed[c[3] + " " + c[4]] = std::vector<std::string>(c.begin() + 5, c.end());
        }
        EXPECT_EQ(listed.size(), capture.streams.size()) << listing;
        for (const Case& c : capture.streams) {
            const std::string key = std::string(c.source) + " " + c.destination;
            ASSERT_EQ(listed.count(key), 1u) << key << "\n" << listing;
            std::vector<std::string> expected = {c.packets, c.reports};
            expected.insert(expected.end(), c.figures.begin(), c.figures.end());
            EXPECT_EQ(listed[key], expected) << key;
        }

        // One RTCP XR Summary row per RTCP stream: the last report's figures in the row's
        // texts, a row of empty fields for a stream that carried none.
        std::multiset<std::string> rows;
        std::multiset<std::string> expectedRows;
        for (const std::vector<std::string>& row : TabRows("RTCPXRSummary.txt")) {
            ASSERT_EQ(row.size(), 30u);
            std::string text;
            for (size_t i : {0, 1, 2, 3, 4, 5, 6, 13, 15, 20, 22, 23})
                text += WithoutSeparators(row[i]) + "|";
            rows.insert(text);
        }
        for (const Case& c : capture.streams) {
            if (std::string(c.reports) == "0") {
                expectedRows.insert(std::string(12, '|'));
                continue;
            }
            auto unavailable = [](const std::string& figure) {
                return figure == "-" ? std::string("Unavailable") : figure;
            };
            expectedRows.insert(
                "Rogue|Audio|" + std::string(c.source) + "|" + c.destination + "|" + c.packets +
                "|" + c.figures[0].substr(2) + "|" + c.figures[1].substr(2) + "|" + c.figures[7] +
                "|" + c.figures[9] + "|" + unavailable(c.figures[10]) + "|" +
                unavailable(c.figures[12]) + "|" + unavailable(c.figures[13]) + "|");
        }
        EXPECT_EQ(rows, expectedRows);
    }
}

// The Session Summary's one row (written at the stop, no timed rows in a replay) holds the
// trace's totals as tshark counts them: its whole seconds (capinfos' duration), IPv4 frames, the
// sum of their IP lengths, the TPKT, SIP, RTP (rtp,streams) and RTCP frames, and every rate is
// its total over those seconds.
TEST_F(ReplayReportsTest, SessionRowHoldsTheTraceTotalsTsharkCounts) {
    if (testkit::FindInstalledProgram("python3").empty())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* capture;
        const char* seconds;
        const char* packets;
        const char* bytes;
        const char* h323Packets;
        const char* sipPackets;
        const char* rtpPackets;
        const char* rtcpPackets;
    };
    const Case cases[] = {
        {"wiki__sip-rtp-g711.pcap", "16", "852", "173,247", "0", "10", "839", "0"},
        {"heplify__sip_ipv4_tcp.pcap", "6", "84", "17,305", "0", "7", "66", "2"},
        {"wiki__SIP_DTMF2.cap.pcap", "100", "1,360", "379,517", "0", "29", "1,331", "0"},
        {"wiki__rtp_example.raw.pcap", "8", "499", "132,274", "15", "0", "465", "1"},
        {"wiki__aaa.pcap", "1,566", "647", "88,650", "0", "81", "9", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        Replay(c.capture, 0);
        Replay(c.capture, 2);
        const std::vector<std::string> lines = Lines(Report(2, "SessionSummary.txt"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].starts_with("Total Seconds Connected\tTotal Packets Received\t"));
        // Every value is followed by a TAB, the last one too.
        const std::vector<std::string> row = Split(lines[1], "\t");
        ASSERT_EQ(row.size(), 28u);
        EXPECT_EQ(row[27], "");
        EXPECT_EQ(row[0], c.seconds);
        EXPECT_EQ(row[1], c.packets);
        EXPECT_EQ(row[3], "0"); // nothing is lost in a file
        EXPECT_EQ(row[5], c.h323Packets);
        EXPECT_EQ(row[7], c.sipPackets);
        EXPECT_EQ(row[9], c.rtpPackets);
        EXPECT_EQ(row[11], c.rtcpPackets);
        EXPECT_EQ(row[13], c.bytes);
        const double seconds = std::stod(WithoutSeparators(row[0]));
        for (int total = 1; total < 27; total += 2) {
            const double value = std::stod(WithoutSeparators(row[total]));
            char rate[64];
            std::snprintf(rate, sizeof rate, "%.2f", value / seconds);
            EXPECT_EQ(WithoutSeparators(row[total + 1]), rate) << "column " << total + 2;
        }
        // The HTML page: a whole table, its heading row and the same row.
        std::vector<std::vector<std::string>> table;
        ASSERT_TRUE(HtmlTable("SessionSummary.txt", table));
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0].size(), 27u);
        EXPECT_EQ(table[0][0], "Total Seconds Connected");
        EXPECT_EQ(table[1], std::vector<std::string>(row.begin(), row.end() - 1));
    }
}

// The Endpoint Summary of a replay: the endpoints still listed leave their rows at the end, with
// the parties tshark shows (user part, address, MAC, User-Agent or Server) and their calls; the
// HTML page reads as a whole table with the same values and the fixed-width rows line up.
TEST_F(ReplayReportsTest, EndpointsListedAtTheEndLeaveTheirRows) {
    if (testkit::FindInstalledProgram("python3").empty())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* capture;
        // ID, address, MAC, description, discovered (UTC), placed, received, successful, failed,
        // registered with
        std::vector<std::vector<std::string>> rows;
        // Online, row by row: from the discovery to the capture's last frame (`capinfos -e`),
        // in whole seconds; the report is written once the replay has stopped.
        std::vector<std::string> online;
    };
    const Case cases[] = {
        {"wiki__sip-rtp-g711.pcap",
         {{"sipp", "10.0.2.20", "000000000000", "", "14:52:59", "2", "0", "1", "0", ""},
          {"test", "10.0.2.15", "000000000000", "", "14:52:59", "0", "2", "1", "0", ""}},
         // The last frame at 14:53:16.
         {"00:00:17", "00:00:17"}},
        {"heplify__sip_ipv4_tcp.pcap",
         {{"101", "10.33.6.100", "00908F0A393A", "IPP/v.6.20A.027.012", "12:54:46", "1", "0", "1",
           "0", ""},
          {"201", "10.33.6.101", "00908F0A7CCC", "GW/v.6.20A.027.012", "12:54:46", "0", "1", "1",
           "0", ""}},
         // The last frame at 12:54:53.
         {"00:00:07", "00:00:07"}},
        // H.323: the Setup names the parties before it starts the call; they are discovered at
        // its time all the same.
        // tshark: the Setup at 06:19:01 from 10.1.3.143 (00:04:76:22:20:17), h323-ID
        // "m.jemec", product "Callgen323 pogacsam" version "0.9alpha4"; the answer names no
        // party, so the answering side makes no endpoint.
        {"wiki__rtp_example.raw.pcap",
         {{"m.jemec", "10.1.3.143", "000476222017", "Callgen323 pogacsam 0.9alpha4", "06:19:01",
           "1", "0", "0", "0", ""}},
         // The last frame at 06:19:10.
         {"00:00:09"}},
        // Skinny: each phone's call gives the phone, by its own number. tshark: 192.168.195.58
        // (00:1e:7a:26:74:75) dials 307 at 07:52:10 and CallInfoV2 names it 321; 192.168.195.50
        // (00:1d:45:0c:65:63) goes off hook at 07:52:14 to answer as 307. Both are still
        // talking when the capture ends, through the call manager 192.168.193.12.
        {"ndpi__skinny.pcap",
         {{"307", "192.168.195.50", "001D450C6563", "", "07:52:14", "0", "1", "0", "0",
           "192.168.193.12"},
          {"321", "192.168.195.58", "001E7A267475", "", "07:52:10", "1", "0", "0", "0",
           "192.168.193.12"}},
         // The last frame at 07:52:14.
         {"00:00:00", "00:00:04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        for (int format = 0; format < 3; ++format)
            Replay(c.capture, format);
        const std::vector<std::string> lines = Lines(Report(2, "EndpointSummary.txt"));
        ASSERT_EQ(lines.size(), c.rows.size() + 1);
        EXPECT_EQ(lines[0], "Endpoint ID\tIP Address\tMAC Address\tDescription\tDiscovered\t"
                            "Online\tPlaced\tReceived\tSuccessful\tFailed\tRegistered With");
        std::vector<std::vector<std::string>> rows;
        for (size_t r = 1; r < lines.size(); ++r) {
            const std::vector<std::string> row = Split(lines[r], "\t");
            ASSERT_EQ(row.size(), 11u) << lines[r];
            ASSERT_LE(r, c.online.size());
            EXPECT_EQ(row[5], c.online[r - 1]) << lines[r];
            rows.push_back(
                {row[0], row[1], row[2], row[3], row[4], row[6], row[7], row[8], row[9], row[10]});
        }
        EXPECT_EQ(rows, c.rows);

        std::vector<std::vector<std::string>> table;
        ASSERT_TRUE(HtmlTable("EndpointSummary.txt", table));
        ASSERT_EQ(table.size(), c.rows.size() + 1);
        EXPECT_EQ(table[0][0], "ID");
        for (size_t r = 1; r < table.size(); ++r) {
            ASSERT_EQ(table[r].size(), 11u);
            EXPECT_EQ(table[r][0], c.rows[r - 1][0]);
            EXPECT_EQ(table[r][3], c.rows[r - 1][3]);
            EXPECT_EQ(table[r][9], c.rows[r - 1][8]);
            EXPECT_EQ(table[r][10], c.rows[r - 1][9]);
        }

        const std::string text = Report(1, "EndpointSummary.txt");
        const std::vector<std::string> textLines = Lines(text);
        size_t wide = 0;
        for (const std::string& line : textLines)
            wide += line.size() == 31 + 16 + 13 + 31 + 12 + 18 + 4 * 11 + 18 ? 1 : 0;
        EXPECT_EQ(wide, 2 + c.rows.size()) << text; // the heading and rule lines, the rows
        EXPECT_NE(text.find("\r\nConcluded: "), std::string::npos);
    }
}

} // namespace
