#pragma once

#include <string>
#include <vector>

class CConfiguration;

// The capture options the filter is built from: the twelve switches and the low port limit.
// The adapter dialog edits a copy of them and stores it on OK.
struct CaptureFilterSwitches {
    bool voip = true;
    bool tcp = true;
    bool udp = true;
    bool vlan = true;
    bool http = false;
    bool https = false;
    bool pop3 = false;
    bool smtp = false;
    bool ftp = false;
    bool snmp = false;
    bool rtsp = false;
    bool telnet = false;
    int lowPort = 1024;

    static CaptureFilterSwitches FromOptions(const CConfiguration& options);
    void Store(CConfiguration& options) const;
    bool operator==(const CaptureFilterSwitches&) const = default;
};

// One address filter entry as the builder reads it.
struct AddressFilterEntry {
    std::string text;
    bool enabled = false;
    bool operator==(const AddressFilterEntry&) const = default;
};

// The libpcap filter expression of the entries and switches: the address part ("(net " the
// enabled entries, ranges expanded, joined by " or ", then ") and "), the base clause of TCP
// and UDP, the port clause when VoIP is on, the service clauses in the order HTTP, HTTPS,
// POP3, SMTP, FTP, SNMP, RTSP, Telnet, and with VLan the whole doubled for 802.1Q frames.
// Never empty.
std::string BuildCaptureFilter(const std::vector<AddressFilterEntry>& entries,
                               const CaptureFilterSwitches& switches);

// The filter as its multi-line box shows it: CR LF before the last blank at or below column
// 144 of each line, so that no line runs much past 145 characters. A text of at most 145
// characters comes back as it is.
std::string WrapFilterText(const std::string& text);
// Every CR LF pair removed: gives back exactly the text that was wrapped.
std::string UnwrapFilterText(const std::string& text);
