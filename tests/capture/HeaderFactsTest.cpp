#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/FlowKey.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketRows.h"
#include "capture/UDPLayer.h"
#include "core/Queued_Object.h"
#include "core/Statistics.h"
#include "tests/capture/FrameBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The look-ahead reads a plain frame's headers for the IP thread. These tests hold it to what the
// IP layer itself would find: facts only for frames the layer takes on whole, and the same
// counts, flows and rows whether a frame comes with its facts or without.

namespace {

using testkit::Bytes;
using testkit::EthernetFrame;
using testkit::Ipv4Datagram;
using testkit::Put16;
using testkit::RtpPacket;
using testkit::TcpSegment;
using testkit::UdpDatagram;

short Keep(CPacket*, CAPO*) {
    return kKeepFlow;
}

std::unique_ptr<CQueued_Object> Queued(const Bytes& bytes) {
    CClock_Time time;
    time.SetTime(int64_t{1000000});
    return CQueued_Object::Make(bytes, time, CQueued_Object::kImported);
}

Bytes WithHeaderByte(Bytes frame, size_t at, uint8_t value) {
    frame[14 + at] = value;
    return frame;
}

const Bytes kRtpDatagram = Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2},
                                        UdpDatagram(20000, 30000, RtpPacket(0, 5)), -1, 0xB8);
const Bytes kRtpFrame = EthernetFrame(kRtpDatagram);

// A frame of each kind the IP layer tells apart, and whether it is plain.
struct Case {
    std::string name;
    Bytes frame;
    bool plain;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"udp", kRtpFrame, true});
    cases.push_back({"tcp",
                     EthernetFrame(Ipv4Datagram(6, {10, 0, 0, 3}, {10, 0, 0, 4},
                                                TcpSegment(40000, 5060, 1, 0x18, Bytes(30, 'x')))),
                     true});
    Bytes echo = {8, 0, 0x12, 0x34, 0, 1, 0, 1};
    cases.push_back(
        {"icmp", EthernetFrame(Ipv4Datagram(1, {10, 0, 0, 5}, {10, 0, 0, 6}, echo)), true});
    // Ethernet padding after the datagram: the datagram is still whole.
    Bytes padded = EthernetFrame(
        Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2}, UdpDatagram(20000, 30000, Bytes(4, 1))));
    padded.resize(60, 0);
    cases.push_back({"padded", padded, true});

    Bytes tagged(kRtpFrame.begin(), kRtpFrame.begin() + 12);
    tagged.insert(tagged.end(), {0x81, 0x00, 0x00, 0x05});
    tagged.insert(tagged.end(), kRtpFrame.begin() + 12, kRtpFrame.end());
    cases.push_back({"vlan", tagged, false});
    cases.push_back({"bare", kRtpDatagram, false});
    // A header of 24 bytes: the ports lie after the options.
    Bytes options(kRtpDatagram.begin(), kRtpDatagram.begin() + 20);
    options[0] = 0x46;
    options.insert(options.end(), {0x94, 0x04, 0x00, 0x00});
    options.insert(options.end(), kRtpDatagram.begin() + 20, kRtpDatagram.end());
    Put16(options, 2, static_cast<uint16_t>(options.size()));
    cases.push_back({"options", EthernetFrame(options), false});
    Bytes moreFragments = kRtpFrame;
    Put16(moreFragments, 14 + 6, 0x2000);
    Put16(moreFragments, 14 + 2, 20 + 40); // a multiple of 8 after the header
    moreFragments.resize(14 + 60);
    cases.push_back({"first fragment", moreFragments, false});
    Bytes lastFragment = kRtpFrame;
    Put16(lastFragment, 14 + 6, 0x0003);
    cases.push_back({"last fragment", lastFragment, false});
    Bytes dontFragment = kRtpFrame;
    Put16(dontFragment, 14 + 6, 0x4000);
    cases.push_back({"don't fragment", dontFragment, true});
    // The header claims more than the frame holds.
    cases.push_back({"cut", Bytes(kRtpFrame.begin(), kRtpFrame.end() - 6), false});
    cases.push_back({"version 6", WithHeaderByte(kRtpFrame, 0, 0x65), false});
    cases.push_back({"reserved flag", WithHeaderByte(kRtpFrame, 6, 0x80), false});
    cases.push_back({"zero length", WithHeaderByte(WithHeaderByte(kRtpFrame, 2, 0), 3, 0), false});
    cases.push_back({"short header", WithHeaderByte(kRtpFrame, 0, 0x44), false});
    cases.push_back({"gre", WithHeaderByte(kRtpFrame, 9, 47), false});
    Bytes arp(60, 0);
    arp[12] = 0x08;
    arp[13] = 0x06;
    cases.push_back({"arp", arp, false});
    cases.push_back({"link header only", Bytes(kRtpFrame.begin(), kRtpFrame.begin() + 30), false});
    return cases;
}

TEST(HeaderFactsTest, OnlyPlainFramesGetFacts) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto frame = Queued(c.frame);
        LookAheadIPFrame(*frame);
        EXPECT_EQ(frame->GetHeaderFacts() != nullptr, c.plain);
    }
    auto frame = Queued(kRtpFrame);
    LookAheadIPFrame(*frame);
    const CQueuedHeaderFacts* facts = frame->GetHeaderFacts();
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->source, 0x0A000001u);
    EXPECT_EQ(facts->dest, 0x0A000002u);
    EXPECT_EQ(facts->sourcePort, 20000);
    EXPECT_EQ(facts->destPort, 30000);
    EXPECT_EQ(facts->protocol, 17);
    EXPECT_EQ(facts->typeOfService, 0xB8);
    EXPECT_EQ(facts->totalLength, kRtpDatagram.size());
    // The flow hint is the one the flow list keeps the flow by.
    ASSERT_TRUE(frame->HasFlowHint());
    EXPECT_EQ(frame->GetFlowHint(), static_cast<uint32_t>(FlowKeyHash{}(
                                        FlowKey{0x0A000001, 0x0A000002, 20000, 30000, 17})));
}

// What a frame left in the counters and the flow list.
struct Outcome {
    short result = 0;
    std::array<int64_t, kNetRowCount> packets{};
    std::array<int64_t, kNetRowCount> bytes{};
    size_t flowCount = 0;
    std::vector<std::string> flows;

    bool operator==(const Outcome&) const = default;
};

std::string Describe(CAPO& flow) {
    std::string text = flow.GetKey() + " tos " + std::to_string(flow.GetTypeOfService()) +
                       " type " + std::to_string(flow.GetType()) + " macs " + flow.GetSourceMAC() +
                       "/" + flow.GetDestMAC();
    const FlowTraffic& t = flow.traffic;
    for (uint64_t count :
         {t.ipDatagrams, t.frameBytes, t.udpDatagrams, t.udpBytes, t.tcpSegments, t.tcpBytes})
        text += " " + std::to_string(count);
    CPacketRows& rows = flow.GetPacketRows();
    for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next()) {
        std::vector<uint8_t> scratch;
        const std::span<const uint8_t> bytes = row->bytes.Read(scratch);
        text += " | " + std::to_string(row->packetType) + " " + std::to_string(row->sourcePort) +
                ">" + std::to_string(row->destPort) + " " + std::to_string(row->adapterNumber) +
                " " + std::string(bytes.begin(), bytes.end());
    }
    return text;
}

Outcome Analyse(const CQueued_Object& frame, bool withFacts) {
    ResetLayerStatistics();
    CAPOList flows;
    Outcome outcome;
    if (withFacts) {
        outcome.result = AnalyzeIPFrame(frame, flows);
    } else {
        outcome.result = AnalyzeIPFrame(frame.GetBuffer(), frame.GetLength(),
                                        frame.GetCaptureTime(), frame.GetSourceTag(), flows);
    }
    for (size_t row = 0; row < kNetRowCount; ++row) {
        outcome.packets[row] = NetPackets(static_cast<NetRow>(row));
        outcome.bytes[row] = NetBytes(static_cast<NetRow>(row));
    }
    outcome.flowCount = flows.GetCount();
    for (const std::shared_ptr<CAPO>& flow : flows.Snapshot())
        outcome.flows.push_back(Describe(*flow));
    return outcome;
}

TEST(HeaderFactsTest, AFrameTakenOnFromItsFactsEndsAsOneReadAgain) {
    SetQuietReportingOverride(0);
    for (uint8_t type : {FLOW_RAS, FLOW_RTP, FLOW_RTCP, FLOW_SIP})
        SetUDPAnalyzer(type, &Keep);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto frame = Queued(c.frame);
        const Outcome read = Analyse(*frame, false);
        LookAheadIPFrame(*frame);
        ASSERT_EQ(frame->GetHeaderFacts() != nullptr, c.plain);
        const Outcome taken = Analyse(*frame, true);
        EXPECT_EQ(taken, read);
        EXPECT_EQ(taken.packets[static_cast<size_t>(NetRow::Processed)], 1);
        if (c.plain) {
            EXPECT_EQ(taken.packets[static_cast<size_t>(NetRow::IP)], 1);
        }
        // The RTP datagram's flow stays, with its rows to compare.
        if (c.frame == kRtpFrame) {
            EXPECT_EQ(taken.flowCount, 1u);
        }
    }
    ResetUDPAnalyzers();
    SetQuietReportingOverride(-1);
}

TEST(HeaderFactsTest, TheUdpPayloadFromFactsIsTheOneReadFromTheBytes) {
    std::vector<Case> cases = Cases();
    // UDP lengths the payload's search refuses: no payload, and more than the datagram holds.
    for (const size_t claimed : {size_t{8}, size_t{7}, size_t{0}, kRtpDatagram.size()}) {
        Bytes frame = kRtpFrame;
        Put16(frame, 14 + 20 + 4, static_cast<uint16_t>(claimed));
        cases.push_back({"udp length " + std::to_string(claimed), frame, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Queued(c.frame);
        const std::span<const uint8_t> read = FindUdpPayload(frame->GetData(), frame->GetLength());
        LookAheadIPFrame(*frame);
        EXPECT_EQ(frame->GetHeaderFacts() != nullptr, c.plain);
        const std::span<const uint8_t> found = FindUdpPayload(*frame);
        EXPECT_EQ(found.data(), read.data());
        EXPECT_EQ(found.size(), read.size());
    }
}

TEST(HeaderFactsTest, FactsClaimingMoreThanTheFrameHoldsAreNotTaken) {
    SetQuietReportingOverride(0);
    SetUDPAnalyzer(FLOW_RTP, &Keep);
    auto frame = Queued(kRtpFrame);
    const Outcome read = Analyse(*frame, false);
    LookAheadIPFrame(*frame);
    CQueuedHeaderFacts facts = *frame->GetHeaderFacts();
    for (const int totalLength : {int(kRtpDatagram.size()) + 1, 19, 0}) {
        SCOPED_TRACE(totalLength);
        facts.totalLength = static_cast<uint16_t>(totalLength);
        frame->SetHeaderFacts(facts);
        EXPECT_EQ(Analyse(*frame, true), read);
    }
    ResetUDPAnalyzers();
    SetQuietReportingOverride(-1);
}

} // namespace
