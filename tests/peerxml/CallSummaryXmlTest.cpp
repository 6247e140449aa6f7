#include "peerxml/CallSummaryElements.h"
#include "peerxml/ControlElements.h"
#include "peerxml/PeerXmlElements.h"
#include "reports/CallSummary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using S = CCallSummary;

// The tab line fields of one stream, as a record holds them.
struct StreamColumns {
    int type;
    bool source;
    S::Field format, packets, jitter, jitterLow, jitterHigh, interval, intervalLow, intervalHigh;
    S::Field rfactor, mos; // S::unused for video
    S::Field lost, reportedJitter, reportedLoss;
};

const std::vector<StreamColumns> kStreams = {
    {0, true, S::srcAudioFormat, S::srcAudioPackets, S::srcAudioJitter, S::srcAudioJitterLow,
     S::srcAudioJitterHigh, S::srcAudioInterval, S::srcAudioIntervalLow, S::srcAudioIntervalHigh,
     S::srcAudioRFactor, S::srcAudioMos, S::srcAudioLost, S::srcAudioReportedJitter,
     S::srcAudioReportedLoss},
    {0, false, S::dstAudioFormat, S::dstAudioPackets, S::dstAudioJitter, S::dstAudioJitterLow,
     S::dstAudioJitterHigh, S::dstAudioInterval, S::dstAudioIntervalLow, S::dstAudioIntervalHigh,
     S::dstAudioRFactor, S::dstAudioMos, S::dstAudioLost, S::dstAudioReportedJitter,
     S::dstAudioReportedLoss},
    {1, true, S::srcVideoFormat, S::srcVideoPackets, S::srcVideoJitter, S::srcVideoJitterLow,
     S::srcVideoJitterHigh, S::srcVideoInterval, S::srcVideoIntervalLow, S::srcVideoIntervalHigh,
     S::unused, S::unused, S::srcVideoLost, S::srcVideoReportedJitter, S::srcVideoReportedLoss},
    {1, false, S::dstVideoFormat, S::dstVideoPackets, S::dstVideoJitter, S::dstVideoJitterLow,
     S::dstVideoJitterHigh, S::dstVideoInterval, S::dstVideoIntervalLow, S::dstVideoIntervalHigh,
     S::unused, S::unused, S::dstVideoLost, S::dstVideoReportedJitter, S::dstVideoReportedLoss},
};

// A record whose every tab line text is in the form a received document gives it; `seed`
// varies the numbers and texts.
CCallSummary MakeRecord(int seed, const char* protocol) {
    CCallSummary r;
    r[S::duration] = FormatCallDuration(3600 * seed + 65);
    r[S::startTime] = "2026-03-0" + std::to_string(seed) + " 10:00:00";
    r[S::endTime] = "2026-03-0" + std::to_string(seed) + " 11:01:05";
    r[S::result] = seed % 2 ? "Passed" : "Failed";
    r[S::errorCode] = std::to_string(seed * 100);
    r[S::protocol] = protocol;
    r[S::sourceAddress] = "10.0.0." + std::to_string(seed);
    r[S::sourceId] = "sip:alice" + std::to_string(seed) + "@example.org";
    r[S::sourceName] = "Alice & \"Co\" <" + std::to_string(seed) + ">";
    r[S::destAddress] = "10.0.1." + std::to_string(seed);
    r[S::destId] = "bob" + std::to_string(seed);
    r[S::destName] = "Bob";
    r[S::callId] = "call-" + std::to_string(seed) + "@host";
    r[S::confId] = seed % 2 ? "" : "conf" + std::to_string(seed);
    int n = seed;
    for (const StreamColumns& c : kStreams) {
        ++n;
        r[c.format] = c.type == 0 ? "PCMU" : "H.264";
        r[c.packets] = std::to_string(1000 * n);
        r[c.jitter] = std::to_string(n) + ".250";
        r[c.jitterLow] = "0.125";
        r[c.jitterHigh] = std::to_string(2 * n) + ".500";
        r[c.interval] = "20.000";
        r[c.intervalLow] = "19.875";
        r[c.intervalHigh] = "20.125";
        if (c.rfactor != S::unused) {
            r[c.rfactor] = std::to_string(80 + n);
            r[c.mos] = "4.125";
        }
        r[c.lost] = std::to_string(n * 3);
        r[c.reportedJitter] = std::to_string(n) + ".750";
        r[c.reportedLoss] = std::to_string(n * 2);
    }
    return r;
}

int Number(const std::string& text) {
    return std::stoi(text);
}

double Real(const std::string& text) {
    return std::stod(text);
}

int DurationSeconds(const std::string& text) {
    return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 +
           std::stoi(text.substr(6, 2));
}

// The record written as a peer document by the document elements.
std::string WriteDocument(const CCallSummary& r, const std::string& peerId) {
    CPeerXmlElement root;
    root.peerId = peerId;
    auto call = std::make_unique<CCallSummaryElement>();
    call->protocol = r[S::protocol] == "H.323" ? 0 : r[S::protocol] == "SIP" ? 1 : 5;
    call->start = r[S::startTime];
    call->end = r[S::endTime];
    call->duration = DurationSeconds(r[S::duration]);
    call->terminator = 1;
    call->result = r[S::result];
    call->errorcode = Number(r[S::errorCode]);
    call->errortext = "no answer";
    call->srcip = r[S::sourceAddress];
    call->srcport = 5060;
    call->srcid = r[S::sourceId];
    call->dstip = r[S::destAddress];
    call->dstport = 5062;
    call->dstid = r[S::destId];
    call->callid = r[S::callId];
    call->confid = r[S::confId];
    call->score = 4.25;
    auto detail = std::make_unique<CCallDetailElement>();
    detail->srcmac = "00:11:22:33:44:55";
    detail->srcname = r[S::sourceName];
    detail->dstname = r[S::destName];
    detail->signalscore = 3.5;
    detail->mediascore = 2.75;
    call->AddChild(std::move(detail));
    auto npr = std::make_unique<CNPRElement>();
    npr->direction = "in";
    call->AddChild(std::move(npr));
    int port = 7000;
    for (const StreamColumns& c : kStreams) {
        auto media = std::make_unique<CMediaSummaryElement>();
        media->type = c.type;
        media->issrc = c.source;
        media->addr = "192.168.0.9";
        media->port = port += 2;
        media->codecname = r[c.format];
        media->avgjitter = Real(r[c.jitter]);
        media->avginterval = Real(r[c.interval]);
        if (c.rfactor != S::unused) {
            media->avglrfactor = Number(r[c.rfactor]);
            media->avglmos = Real(r[c.mos]);
        }
        media->avgbandwidth = 64.0;
        auto mediaDetail = std::make_unique<CMediaDetailElement>();
        mediaDetail->packetsin = Number(r[c.packets]);
        mediaDetail->lowjitter = Real(r[c.jitterLow]);
        mediaDetail->highjitter = Real(r[c.jitterHigh]);
        mediaDetail->lowinterval = Real(r[c.intervalLow]);
        mediaDetail->highinterval = Real(r[c.intervalHigh]);
        mediaDetail->packetslost = Number(r[c.lost]);
        mediaDetail->rptjitter = Real(r[c.reportedJitter]);
        mediaDetail->rptloss = Number(r[c.reportedLoss]);
        mediaDetail->ssrc = 0xDEADBEEFu;
        mediaDetail->duration = 5000000000LL;
        media->AddChild(std::move(mediaDetail));
        call->AddChild(std::move(media));
    }
    // A data stream fills nothing, nor do its details.
    auto data = std::make_unique<CMediaSummaryElement>();
    data->type = 2;
    data->issrc = true;
    data->codecname = "T.38";
    auto dataDetail = std::make_unique<CMediaDetailElement>();
    dataDetail->packetsin = 1;
    data->AddChild(std::move(dataDetail));
    call->AddChild(std::move(data));
    root.AddChild(std::move(call));
    return root.ToXml();
}

std::string TabLine(const CCallSummary& r) {
    std::string line;
    return r.FormatTabText(line, 2);
}

struct RoundTripCase {
    int seed;
    const char* protocol;
};

class CallSummaryXmlRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CallSummaryXmlRoundTrip, DocumentGivesTheSameTabLine) {
    const CCallSummary written = MakeRecord(GetParam().seed, GetParam().protocol);
    const std::string document = WriteDocument(written, "peer-" + std::to_string(GetParam().seed));
    CCallSummary read;
    std::string out = "old";
    EXPECT_EQ(read.XmlToTabText(document, out), TabLine(written)) << document;
    EXPECT_EQ(out, TabLine(written));
}

INSTANTIATE_TEST_SUITE_P(Records, CallSummaryXmlRoundTrip,
                         testing::Values(RoundTripCase{1, "SIP"}, RoundTripCase{2, "H.323"},
                                         RoundTripCase{7, "UNK"}));

TEST(CallSummaryXml, FieldsOutsideTheTabLineComeFromTheDocument) {
    const std::string document = WriteDocument(MakeRecord(3, "SIP"), "peer-3");
    CCallSummary r;
    r.FromXml(document);
    EXPECT_EQ(r[S::errorText], "no answer");
    EXPECT_EQ(r[S::reportedBy], "peer-3");
    EXPECT_EQ(r[S::terminator], "Destination");
    EXPECT_EQ(r[S::score], "4.250");
    EXPECT_EQ(r[S::signalScore], "3.500");
    EXPECT_EQ(r[S::mediaScore], "2.750");
    EXPECT_EQ(r[S::sourceMac], "00:11:22:33:44:55");
    EXPECT_EQ(r[S::sourcePort], "5060");
    EXPECT_EQ(r[S::destPort], "5062");
    EXPECT_EQ(r[S::sourceCause], "-1");
    EXPECT_EQ(r[S::srcAudioDestAddress], "192.168.0.9");
    EXPECT_EQ(r[S::srcAudioDestPort], "7002");
    EXPECT_EQ(r[S::srcAudioBandwidth], " 64.00");
    EXPECT_EQ(r[S::srcAudioTos], "-1");
    EXPECT_EQ(r[S::srcAudioSsrc], "3735928559");
    EXPECT_EQ(r[S::srcAudioDuration], "5000000000");
    EXPECT_EQ(r[S::srcAudioNetworkDelay], "-1.000000");
    EXPECT_EQ(r[S::srcAudioRoundTrip], "0");
    EXPECT_EQ(r[S::dstVideoDestPort], "7008");
    EXPECT_TRUE(r.directionIn);
    EXPECT_FALSE(r.directionOut);
    // The data stream left the source audio codec alone.
    EXPECT_EQ(r[S::srcAudioFormat], "PCMU");
}

TEST(CallSummaryXml, UnknownProtocolAndTerminatorNumbers) {
    CCallSummary r;
    r[S::terminator] = "Source";
    r.FromXml("<peerxml><callsummary protocol=\"7\" terminator=\"2\" /></peerxml>");
    EXPECT_EQ(r[S::protocol], "UNK");
    EXPECT_EQ(r[S::terminator], "");
    EXPECT_EQ(r[S::duration], "00:00:00");
}

TEST(CallSummaryXml, NumbersOutOfRangeAreHeldAndTextsStayText) {
    CCallSummary r;
    r.FromXml("<peerxml><callsummary errorcode=\"99999999999\" srcport=\"-99999999999\" "
              "score=\"1e999\" callid=\"99999999999\" /></peerxml>");
    EXPECT_EQ(r[S::errorCode], "2147483647");
    EXPECT_EQ(r[S::sourcePort], "-2147483648");
    EXPECT_EQ(r[S::score], "0.000");
    EXPECT_EQ(r[S::callId], "99999999999");
}

TEST(CallSummaryXml, TheRecordIsNotClearedFirst) {
    CCallSummary r = MakeRecord(4, "SIP");
    r[S::dialPlanText] = "kept";
    r.FromXml("<peerxml><callsummary callid=\"new\" /></peerxml>");
    EXPECT_EQ(r[S::callId], "new");
    EXPECT_EQ(r[S::srcAudioFormat], "PCMU");
    EXPECT_EQ(r[S::dialPlanText], "kept");
}

TEST(CallSummaryXml, DocumentsWithoutACallSummaryChangeNothing) {
    const CCallSummary before = MakeRecord(5, "H.323");
    for (const char* document :
         {"", "not xml", "<peerxml><callsummary callid=\"x\"></peerxml>",
          "<peerxml peerid=\"p\" />", "<peerxml><status name=\"n\" /></peerxml>",
          "<other><callsummary callid=\"x\" /></other>",
          "<peerxml><event><callsummary callid=\"x\" /></event></peerxml>"}) {
        CCallSummary r = before;
        r.directionOut = true;
        r.FromXml(document);
        EXPECT_EQ(TabLine(r), TabLine(before)) << document;
        EXPECT_EQ(r[S::reportedBy], "") << document;
        EXPECT_TRUE(r.directionOut) << document;
    }
}

} // namespace

// A document of several calls gives a record for each, each as the one-call document would.
TEST(CallSummaryXml, EachCallOfADocumentIsARecordOfItsOwn) {
    const CCallSummary first = MakeRecord(1, "SIP");
    const CCallSummary second = MakeRecord(2, "H.323");
    const std::string one = WriteDocument(first, "peer-x");
    const std::string two = WriteDocument(second, "peer-x");
    // Both calls under one root: the second document's call after the first's.
    const size_t body = two.find("<callsummary");
    const size_t end = two.rfind("</peerxml>");
    std::string both = one;
    both.insert(both.rfind("</peerxml>"), two.substr(body, end - body));
    std::vector<std::string> lines;
    std::vector<std::string> reporters;
    EXPECT_EQ(CCallSummary::ReadXmlCalls(both,
                                         [&](CCallSummary& call) {
                                             lines.push_back(TabLine(call));
                                             reporters.push_back(call[S::reportedBy]);
                                         }),
              2);
    EXPECT_EQ(lines, (std::vector<std::string>{TabLine(first), TabLine(second)}));
    EXPECT_EQ(reporters, (std::vector<std::string>{"peer-x", "peer-x"}));
    for (const char* document : {"", "not xml", "<peerxml><callsummary callid=\"x\"></peerxml>",
                                 "<other><callsummary callid=\"x\" /></other>",
                                 "<peerxml><status name=\"n\" /></peerxml>"})
        EXPECT_EQ(CCallSummary::ReadXmlCalls(document, [](CCallSummary&) { FAIL(); }), 0)
            << document;
}
