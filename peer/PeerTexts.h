#pragma once

#include <string>

// The numbers a peer object carries, and the texts the peer view and the logs show for them.
// Every table answers a number it does not know with its own "Undocumented ..." text (the mode
// table with "Unknown..."), so a value from a received document never shows as blank.

enum PeerStatus {
    PEER_STATUS_OFFLINE = 0,
    PEER_STATUS_ONLINE = 1,
    PEER_STATUS_RECEIVING = 2,
    PEER_STATUS_CONTROLLER = 3,
    PEER_STATUS_REMOTE = 4,
    PEER_STATUS_ACTIVE = 5,
    PEER_STATUS_IN_USE = 6,
    PEER_STATUS_DISCONNECTED = 7,
    PEER_STATUS_UNDEFINED = 999
};

enum PeerAppType {
    PEER_TYPE_VANTORA = 0,
    PEER_TYPE_PARDEX = 1,
    PEER_TYPE_QUORIN = 2,
    PEER_TYPE_DAEMON = 3,
    PEER_TYPE_AGGREGATOR = 4,
    PEER_TYPE_PROBE = 5,
    PEER_TYPE_THIRD_PARTY = 6,
    PEER_TYPE_TEST_APP = 100,
    PEER_TYPE_UNDEFINED = 999
};

enum PeerLifespan {
    PEER_LIFESPAN_TRANSIENT = 0,
    PEER_LIFESPAN_PERMANENT = 1,
    PEER_LIFESPAN_TEMPORARY = 2,
    PEER_LIFESPAN_MAINTENANCE = 3,
    PEER_LIFESPAN_DEACTIVATED = 4,
    PEER_LIFESPAN_TESTING = 5,
    PEER_LIFESPAN_UNDEFINED = 999
};

enum PeerPrivacy {
    PEER_PRIVACY_PUBLIC = 0,
    PEER_PRIVACY_INVITATION_ONLY = 1,
    PEER_PRIVACY_PRIVATE = 2
};

enum PeerMode {
    PEER_MODE_INITIATE_CALLS = 0,
    PEER_MODE_ANSWER_CALLS = 1,
    PEER_MODE_UNATTENDED_ANSWER = 2,
    PEER_MODE_PROXY_SERVER = 3,
    PEER_MODE_GATEKEEPER = 4,
    PEER_MODE_REGISTRATION_TEST = 5,
    PEER_MODE_MULTI_LINE_INITIATE = 6,
    PEER_MODE_MULTI_LINE_ANSWER = 7,
    PEER_MODE_ANALYZE_NETWORK = 8,
    PEER_MODE_RECORD_ONLY = 9,
    PEER_MODE_ANALYZE_AND_RECORD = 10,
    PEER_MODE_AGGREGATOR = 11,
    PEER_MODE_ZEDORO = 12,
    PEER_MODE_UNDEFINED = 999
};

// The texts are returned by value: a caller on any thread keeps its own copy.
std::string PeerStatusText(int status);
std::string PeerAppTypeText(int type);
std::string PeerLifespanText(int lifespan);
std::string PeerPrivacyText(int privacy);
std::string PeerModeText(int mode);
