#include "peer/PeerTexts.h"

#include <array>
#include <utility>

namespace {

using Row = std::pair<int, const char*>;

constexpr std::array kStatusTexts = {
    Row{PEER_STATUS_OFFLINE, "Offline"},     Row{PEER_STATUS_ONLINE, "Online"},
    Row{PEER_STATUS_RECEIVING, "Receiving"}, Row{PEER_STATUS_CONTROLLER, "Controller"},
    Row{PEER_STATUS_REMOTE, "Remote"},       Row{PEER_STATUS_ACTIVE, "Active"},
    Row{PEER_STATUS_IN_USE, "In Use"},       Row{PEER_STATUS_DISCONNECTED, "Disconnected"},
    Row{PEER_STATUS_UNDEFINED, "Undefined"},
};

constexpr std::array kAppTypeTexts = {
    Row{PEER_TYPE_VANTORA, "Vantora"},         Row{PEER_TYPE_PARDEX, "Pardex"},
    Row{PEER_TYPE_QUORIN, "Quorin"},           Row{PEER_TYPE_DAEMON, "Daemon"},
    Row{PEER_TYPE_AGGREGATOR, "Aggregator"},   Row{PEER_TYPE_PROBE, "Probe"},
    Row{PEER_TYPE_THIRD_PARTY, "Third Party"}, Row{PEER_TYPE_TEST_APP, "Test App"},
    Row{PEER_TYPE_UNDEFINED, "Undefined"},
};

constexpr std::array kLifespanTexts = {
    Row{PEER_LIFESPAN_TRANSIENT, "Transient"},      Row{PEER_LIFESPAN_PERMANENT, "Permanent"},
    Row{PEER_LIFESPAN_TEMPORARY, "Temporary"},      Row{PEER_LIFESPAN_MAINTENANCE, "Maintenance"},
    Row{PEER_LIFESPAN_DEACTIVATED, "De-activated"}, Row{PEER_LIFESPAN_TESTING, "Testing"},
    Row{PEER_LIFESPAN_UNDEFINED, "Undefined"},
};

// Privacy has no "Undefined" row: a peer is always one of the three.
constexpr std::array kPrivacyTexts = {
    Row{PEER_PRIVACY_PUBLIC, "Public"},
    Row{PEER_PRIVACY_INVITATION_ONLY, "Invitation Only"},
    Row{PEER_PRIVACY_PRIVATE, "Private"},
};

constexpr std::array kModeTexts = {
    Row{PEER_MODE_INITIATE_CALLS, "Initiate Calls"},
    Row{PEER_MODE_ANSWER_CALLS, "Answer Calls"},
    Row{PEER_MODE_UNATTENDED_ANSWER, "Unattended Answer"},
    Row{PEER_MODE_PROXY_SERVER, "Proxy Server"},
    Row{PEER_MODE_GATEKEEPER, "Gatekeeper"},
    Row{PEER_MODE_REGISTRATION_TEST, "Registration Test"},
    Row{PEER_MODE_MULTI_LINE_INITIATE, "Multi-Line Initiate"},
    Row{PEER_MODE_MULTI_LINE_ANSWER, "Multi-Line Answer"},
    Row{PEER_MODE_ANALYZE_NETWORK, "Analyze Network"},
    Row{PEER_MODE_RECORD_ONLY, "Record Only"},
    Row{PEER_MODE_ANALYZE_AND_RECORD, "Analyze & Record"},
    Row{PEER_MODE_AGGREGATOR, "Aggregator"},
    Row{PEER_MODE_ZEDORO, "Zedoro"},
    Row{PEER_MODE_UNDEFINED, "Undefined"},
};

template <size_t N>
std::string Lookup(const std::array<Row, N>& table, int number, const char* otherwise) {
    for (const Row& row : table) {
        if (row.first == number)
            return row.second;
    }
    return otherwise;
}

} // namespace

std::string PeerStatusText(int status) {
    return Lookup(kStatusTexts, status, "Undocumented Status");
}

std::string PeerAppTypeText(int type) {
    return Lookup(kAppTypeTexts, type, "Undocumented Application Type");
}

std::string PeerLifespanText(int lifespan) {
    return Lookup(kLifespanTexts, lifespan, "Undocumented Lifespan Type");
}

std::string PeerPrivacyText(int privacy) {
    return Lookup(kPrivacyTexts, privacy, "Undocumented Privacy Type");
}

std::string PeerModeText(int mode) {
    return Lookup(kModeTexts, mode, "Unknown...");
}
