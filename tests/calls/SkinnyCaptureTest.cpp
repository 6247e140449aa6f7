#include "calls/SkinnyMessages.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The Skinny messages of a capture's port-2000 TCP payloads (Ethernet, IPv4, one message run
// per segment as the phones send them).
std::vector<Skinny::Message> ReadMessages(const std::string& name,
                                          std::vector<std::vector<uint8_t>>& keep) {
    std::vector<Skinny::Message> messages;
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* capture = pcap_open_offline(testkit::SharedTestData(name).c_str(), error);
    if (capture == nullptr)
        return messages;
    pcap_pkthdr* header = nullptr;
    const u_char* frame = nullptr;
    while (pcap_next_ex(capture, &header, &frame) == 1) {
        size_t at = 14;
        if (header->caplen < at + 20 || frame[12] != 0x08 || frame[13] != 0x00)
            continue;
        const size_t ipLength = static_cast<size_t>(frame[at] & 0x0F) * 4;
        const size_t total = static_cast<size_t>(frame[at + 2]) << 8 | frame[at + 3];
        if (frame[at + 9] != 6 || header->caplen < at + total)
            continue;
        const size_t tcp = at + ipLength;
        const int sourcePort = frame[tcp] << 8 | frame[tcp + 1];
        const int destPort = frame[tcp + 2] << 8 | frame[tcp + 3];
        const size_t tcpLength = static_cast<size_t>(frame[tcp + 12] >> 4) * 4;
        if (sourcePort != 2000 && destPort != 2000)
            continue;
        const size_t payload = tcp + tcpLength;
        const size_t end = at + total;
        if (payload >= end)
            continue;
        keep.emplace_back(frame + payload, frame + end);
        for (const auto& message : Skinny::Split(keep.back().data(), keep.back().size()))
            messages.push_back(message);
    }
    pcap_close(capture);
    return messages;
}

TEST(SkinnyCaptureTest, ThePhoneCallHasTheCallStatesTsharkCounts) {
    std::vector<std::vector<uint8_t>> keep;
    keep.reserve(1000);
    const auto messages = ReadMessages("ndpi__skinny.pcap", keep);
    std::map<uint32_t, int> states;
    int callStates = 0;
    int dialed = 0;
    for (const auto& message : messages) {
        if (message.id == Skinny::kCallState) {
            ++callStates;
            ++states[message.Int(0)];
        }
        if (message.id == 285)
            ++dialed;
    }
    EXPECT_EQ(callStates, 7);
    EXPECT_EQ(states, (std::map<uint32_t, int>{{1, 2}, {3, 1}, {4, 1}, {5, 2}, {12, 1}}));
    EXPECT_EQ(dialed, 1);
}

TEST(SkinnyCaptureTest, TheConferenceBridgeRegistrationHasNoCall) {
    std::vector<std::vector<uint8_t>> keep;
    keep.reserve(1000);
    const auto messages = ReadMessages("ndpi__sccp_hw_conf_register.pcapng", keep);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(Skinny::MessageName(messages.front()), "Register");
    for (const auto& message : messages)
        EXPECT_NE(message.id, Skinny::kCallState);
}

} // namespace
