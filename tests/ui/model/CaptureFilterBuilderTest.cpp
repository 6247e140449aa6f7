// The capture filter that the adapter dialog builds from the address entries, the protocol
// switches and the low port limit, byte for byte, and its wrapping for the filter box. Every
// filter built here also compiles with libpcap.
#include "ui/model/CaptureFilterBuilder.h"

#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CaptureFilterSwitches Switches(bool voip, bool tcp, bool udp, bool vlan, int lowPort = 1024) {
    CaptureFilterSwitches switches;
    switches.voip = voip;
    switches.tcp = tcp;
    switches.udp = udp;
    switches.vlan = vlan;
    switches.lowPort = lowPort;
    return switches;
}

CaptureFilterSwitches With(CaptureFilterSwitches switches, bool CaptureFilterSwitches::*on) {
    switches.*on = true;
    return switches;
}

const std::string kBothPorts1024 =
    " and ((tcp[0:2] > 1024 and tcp[2:2] > 1024) or (udp[0:2] > 1024 and udp[2:2] > 1024))";

TEST(CaptureFilterBuilderTest, BuildsTheFilterByteForByte) {
    testkit::ScopedLogCapture log;
    using S = CaptureFilterSwitches;
    struct Case {
        const char* name;
        std::vector<AddressFilterEntry> entries;
        CaptureFilterSwitches switches;
        std::string filter;
    } cases[] = {
        {"the defaults", {}, S{}, CConfiguration::kDefaultPacketFilter},
        {"addresses, a range, a disabled sub-net, UDP with HTTP and SNMP",
         {{"10.1.1.5", true}, {"192.168.10.10-12", true}, {"172.16", false}},
         With(With(Switches(true, false, true, false, 5000), &S::http), &S::snmp),
         "(net 10.1.1.5 or 192.168.10.10 or 192.168.10.11 or 192.168.10.12) and (ip and udp) and "
         "(udp[0:2] > 5000 and udp[2:2] > 5000) or (tcp port 80) or (udp port 161 or udp port "
         "162)"},
        {"a sub-net, no port clause, Telnet, doubled for 802.1Q",
         {{"172.16", true}},
         With(Switches(false, false, false, true), &S::telnet),
         "((net 172.16) and ip or (tcp port 23)) or ((net 172.16) and vlan and ip or (tcp port "
         "23))"},
        {"VoIP without TCP and UDP",
         {},
         Switches(true, false, false, false),
         "ip" + kBothPorts1024},
        {"TCP only",
         {},
         Switches(true, true, false, false),
         "(ip and tcp) and (tcp[0:2] > 1024 and tcp[2:2] > 1024)"},
        {"VoIP off: no port clause",
         {},
         Switches(false, true, true, false),
         "(ip and (tcp or udp))"},
        {"every entry disabled",
         {{"10.0.0.1", false}, {"10.0.0.2", false}},
         Switches(false, true, true, false),
         "(ip and (tcp or udp))"},
        {"a range whose end is below its start adds nothing",
         {{"10.0.0.9-3", true}},
         Switches(false, false, true, false),
         "(ip and udp)"},
        {"a range of one",
         {{"10.0.0.9-9", true}},
         Switches(false, false, true, false),
         "(net 10.0.0.9) and (ip and udp)"},
        {"a range end above 255 carries into the next octet",
         {{"10.0.0.254-257", true}},
         Switches(false, false, true, false),
         "(net 10.0.0.254 or 10.0.0.255 or 10.0.1.0 or 10.0.1.1) and (ip and udp)"},
        {"a prefix entry is copied",
         {{"192.168.1.0/24", true}, {"10.0.0.1", true}},
         Switches(false, false, true, false),
         "(net 192.168.1.0/24 or 10.0.0.1) and (ip and udp)"},
        {"low port 0",
         {},
         Switches(true, false, true, false, 0),
         "(ip and udp) and (udp[0:2] > 0 and udp[2:2] > 0)"},
        {"every service, in order",
         {},
         With(With(With(With(With(With(With(With(Switches(false, true, false, false), &S::http),
                                            &S::https),
                                       &S::pop3),
                                  &S::smtp),
                             &S::ftp),
                        &S::snmp),
                   &S::rtsp),
              &S::telnet),
         "(ip and tcp) or (tcp port 80) or (tcp port 443) or (tcp port 110) or (tcp port 25) or "
         "(tcp port 20 or tcp port 21) or (udp port 161 or udp port 162) or (udp port 554 or tcp "
         "port 554) or (tcp port 23)"},
    };
    for (const Case& c : cases) {
        const std::string filter = BuildCaptureFilter(c.entries, c.switches);
        EXPECT_EQ(filter, c.filter) << c.name;
        EXPECT_EQ(TestPacketFilter(filter, 0), 1) << c.name << ": " << filter;
    }
    EXPECT_EQ(std::string(CConfiguration::kDefaultPacketFilter).size(), 229u);
}

TEST(CaptureFilterBuilderTest, WrapsLongFiltersAtBlanksAndUnwrapsThemBack) {
    const std::string defaults = CConfiguration::kDefaultPacketFilter;
    const std::string wrapped = WrapFilterText(defaults);
    const size_t cut = wrapped.find("\r\n");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(cut, 143u);
    EXPECT_EQ(wrapped.size() - cut - 2, 86u);
    EXPECT_EQ(wrapped.substr(cut + 2, 22), " and ((tcp[0:2] > 1024");
    EXPECT_EQ(UnwrapFilterText(wrapped), defaults);

    const std::string words145 = std::string(100, 'a') + " " + std::string(44, 'b');
    const std::string words146 = words145 + "c";
    struct Case {
        const char* name;
        std::string text;
        std::string wrapped;
    } cases[] = {
        {"empty", "", ""},
        {"145 characters stay", words145, words145},
        {"146 characters wrap", words146,
         std::string(100, 'a') + "\r\n " + std::string(44, 'b') + "c"},
        {"no blank: the whole text and CR LF", std::string(200, 'x'),
         std::string(200, 'x') + "\r\n"},
        {"a first blank after column 145", std::string(150, 'x') + " " + std::string(10, 'y'),
         std::string(150, 'x') + "\r\n " + std::string(10, 'y')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapFilterText(c.text), c.wrapped) << c.name;
        EXPECT_EQ(UnwrapFilterText(WrapFilterText(c.text)), c.text) << c.name;
    }
    // Every line of a long filter but the last holds at most 144 characters.
    std::vector<AddressFilterEntry> range = {{"10.0.0.0-255", true}};
    const std::string longFilter = BuildCaptureFilter(range, CaptureFilterSwitches{});
    const std::string lines = WrapFilterText(longFilter);
    size_t start = 0;
    for (size_t end = lines.find("\r\n"); end != std::string::npos;
         start = end + 2, end = lines.find("\r\n", start))
        EXPECT_LE(end - start, 144u);
    EXPECT_LE(lines.size() - start, 145u);
    EXPECT_EQ(UnwrapFilterText(lines), longFilter);
}

} // namespace
