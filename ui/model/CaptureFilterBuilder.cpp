#include "ui/model/CaptureFilterBuilder.h"

#include "capture/PacketText.h"
#include "core/Configuration.h"
#include "platform/StrFormat.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kWrapLength = 145;

struct ServiceClause {
    bool CaptureFilterSwitches::*on;
    const char* clause;
};

constexpr ServiceClause kServiceClauses[] = {
    {&CaptureFilterSwitches::http, " or (tcp port 80)"},
    {&CaptureFilterSwitches::https, " or (tcp port 443)"},
    {&CaptureFilterSwitches::pop3, " or (tcp port 110)"},
    {&CaptureFilterSwitches::smtp, " or (tcp port 25)"},
    {&CaptureFilterSwitches::ftp, " or (tcp port 20 or tcp port 21)"},
    {&CaptureFilterSwitches::snmp, " or (udp port 161 or udp port 162)"},
    {&CaptureFilterSwitches::rtsp, " or (udp port 554 or tcp port 554)"},
    {&CaptureFilterSwitches::telnet, " or (tcp port 23)"},
};

// Each address of a range "a.b.c.d-n", followed by " or "; the count of addresses written.
// The start is read whole as a dotted address (its last piece "d-n" reads as d); a range whose
// start is no full address is skipped.
int AppendRange(const std::string& text, std::string& out) {
    const size_t hyphen = text.find('-');
    const std::string start = text.substr(0, hyphen);
    int dots = 0;
    for (char c : start)
        dots += c == '.';
    const int64_t parsed = ParseIPAddress(text);
    if (dots != 3 || parsed < 0)
        return 0;
    const char* endText = text.c_str() + hyphen + 1;
    while (*endText == ' ' || *endText == '\t')
        ++endText;
    const unsigned long end = std::strtoul(endText, nullptr, 10);
    uint32_t address = static_cast<uint32_t>(parsed);
    int written = 0;
    // The end counts on from the start's last octet; 256 addresses at most, whatever a
    // hand-edited file says.
    for (unsigned long value = address & 0xFF; value <= end && written < 256; ++value) {
        out += FormatIPAddress(address);
        out += " or ";
        ++address;
        ++written;
    }
    return written;
}

std::string AddressPart(const std::vector<AddressFilterEntry>& entries) {
    std::string part = "(net ";
    int written = 0;
    for (const AddressFilterEntry& entry : entries) {
        if (!entry.enabled)
            continue;
        if (entry.text.find('-') == std::string::npos) {
            part += entry.text;
            part += " or ";
            ++written;
            continue;
        }
        written += AppendRange(entry.text, part);
    }
    // Enabled entries that add no address (a range whose end lies below its start) leave no
    // address part, as no entry does.
    if (written == 0)
        return {};
    part.resize(part.size() - 4);
    part += ") and ";
    return part;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    size_t at = 0;
    for (size_t found = text.find(from); found != std::string::npos; found = text.find(from, at)) {
        out.append(text, at, found - at);
        out += to;
        at = found + from.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

bool IsWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

CaptureFilterSwitches CaptureFilterSwitches::FromOptions(const CConfiguration& options) {
    CaptureFilterSwitches switches;
    switches.voip = options.GetVoIPPacketFilter();
    switches.tcp = options.GetTCPPacketFilter();
    switches.udp = options.GetUDPPacketFilter();
    switches.vlan = options.GetVLanPacketFilter();
    switches.http = options.GetHTTPPacketFilter();
    switches.https = options.GetHTTPSPacketFilter();
    switches.pop3 = options.GetPOP3PacketFilter();
    switches.smtp = options.GetSMTPPacketFilter();
    switches.ftp = options.GetFTPPacketFilter();
    switches.snmp = options.GetSNMPPacketFilter();
    switches.rtsp = options.GetRTSPPacketFilter();
    switches.telnet = options.GetTelnetPacketFilter();
    switches.lowPort = options.GetLowPortLimit();
    return switches;
}

void CaptureFilterSwitches::Store(CConfiguration& options) const {
    options.SetVoIPPacketFilter(voip);
    options.SetTCPPacketFilter(tcp);
    options.SetUDPPacketFilter(udp);
    options.SetVLanPacketFilter(vlan);
    options.SetHTTPPacketFilter(http);
    options.SetHTTPSPacketFilter(https);
    options.SetPOP3PacketFilter(pop3);
    options.SetSMTPPacketFilter(smtp);
    options.SetFTPPacketFilter(ftp);
    options.SetSNMPPacketFilter(snmp);
    options.SetRTSPPacketFilter(rtsp);
    options.SetTelnetPacketFilter(telnet);
    options.SetLowPortLimit(lowPort);
}

std::string BuildCaptureFilter(const std::vector<AddressFilterEntry>& entries,
                               const CaptureFilterSwitches& switches) {
    std::string filter = AddressPart(entries);
    const int low = switches.lowPort;
    const std::string bothPorts =
        StrFormat(" and ((tcp[0:2] > %d and tcp[2:2] > %d) or (udp[0:2] > %d and udp[2:2] > %d))",
                  low, low, low, low);
    if (switches.tcp && switches.udp) {
        filter += "(ip and (tcp or udp))";
        if (switches.voip)
            filter += bothPorts;
    } else if (switches.tcp) {
        filter += "(ip and tcp)";
        if (switches.voip)
            filter += StrFormat(" and (tcp[0:2] > %d and tcp[2:2] > %d)", low, low);
    } else if (switches.udp) {
        filter += "(ip and udp)";
        if (switches.voip)
            filter += StrFormat(" and (udp[0:2] > %d and udp[2:2] > %d)", low, low);
    } else {
        filter += "ip";
        if (switches.voip)
            filter += bothPorts;
    }
    for (const ServiceClause& service : kServiceClauses)
        if (switches.*service.on)
            filter += service.clause;
    if (!switches.vlan)
        return filter;
    const std::string plain = "(" + filter + ")";
    return plain + " or " + ReplaceAll(plain, "ip", "vlan and ip");
}

std::string WrapFilterText(const std::string& text) {
    if (text.size() <= kWrapLength)
        return text;
    std::string out;
    std::string rest = text;
    while (rest.size() > kWrapLength) {
        size_t cut = std::string::npos;
        for (size_t i = kWrapLength - 1; i >= 1; --i) {
            if (IsWhiteSpace(rest[i])) {
                cut = i;
                break;
            }
        }
        if (cut == std::string::npos) {
            for (size_t i = kWrapLength; i < rest.size(); ++i) {
                if (IsWhiteSpace(rest[i])) {
                    cut = i;
                    break;
                }
            }
        }
        if (cut == std::string::npos) {
            out += rest;
            out += "\r\n";
            rest.clear();
            break;
        }
        out.append(rest, 0, cut);
        out += "\r\n";
        // The blank stays, as the first character of the next line.
        rest.erase(0, cut);
    }
    return out + rest;
}

std::string UnwrapFilterText(const std::string& text) {
    return ReplaceAll(text, "\r\n", "");
}
