#pragma once

#include <string>
#include <vector>

class CPeerObject;

// The static WAN peers: peers on other networks, which no hello reaches, listed by hand one a
// line as "name:address:port" in the file the option "Static Peer Addresses File" names.
//
// The list keeps the lines in the order added; loading drops a valid line whose address a valid
// line of the list already has (whatever its port) and every invalid line, silently. Loading can
// also ask the window to connect each listed peer that no member of the probe already reaches
// there (PM_SEND_PEER_CONNECT); saving can first merge in what only the file holds.
//
// Used by the thread that runs the peer fabric (the main thread); no lock.
class CWanPeerList {
public:
    struct Entry {
        std::string name;
        std::string address;
        int port = 0;
    };

    // Splits a line into name (before the first ':'), address (up to the next ':') and port (the
    // rest), white space around the line ignored. True when the address is a dotted quad that
    // IsValidIPAddress accepts and the port is all digits, neither 0 nor above 65535. The outputs
    // keep what was split even when the line is refused.
    static bool ParseStaticPeerAddress(const std::string& line, std::string& name,
                                       std::string& address, std::string& port);
    static bool ParseEntry(const std::string& line, Entry& entry);

    // Reads the file into the list; with `connect`, asks for a connect to every valid entry that
    // no member of `group` (may be null) has as its contact address and port. 1 when the file was
    // read, 0 when it cannot be opened.
    int Load(const std::string& path, const CPeerObject* group, bool connect);
    // Writes the list, one line each; with `merge`, the lines only the file held are loaded
    // first. 1 when written, 0 when the file cannot be made.
    int Save(const std::string& path, bool merge);

    // Appends a line; false (nothing added) when the list already holds it as it stands.
    bool Add(const std::string& line);
    bool Remove(const std::string& line);
    const std::vector<std::string>& GetLines() const { return m_lines; }
    // The valid lines, parsed.
    std::vector<Entry> GetEntries() const;

private:
    bool HoldsAddress(const std::string& address) const;

    std::vector<std::string> m_lines;
};
