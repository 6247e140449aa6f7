#pragma once

#include <cstdint>
#include <string>

class CAPO;
class CPacket;

// Q.931 message types that carry H.225.0 call signalling.
enum Q931MessageType : int {
    Q931_ALERTING = 0x01,
    Q931_CALL_PROCEEDING = 0x02,
    Q931_PROGRESS = 0x03,
    Q931_SETUP = 0x05,
    Q931_CONNECT = 0x07,
    Q931_SETUP_ACKNOWLEDGE = 0x0D,
    Q931_USER_INFORMATION = 0x20,
    Q931_RELEASE_COMPLETE = 0x5A,
    Q931_FACILITY = 0x62,
    Q931_NOTIFY = 0x6E,
    Q931_STATUS_INQUIRY = 0x75,
    Q931_INFORMATION = 0x7B,
    Q931_STATUS = 0x7D,
};

inline constexpr uint8_t kQ931UserUserElement = 0x7E;

// What the element checks of one message pick out for its call; a later element of the same
// kind overwrites an earlier one. The call-signalling analyzer clears them at the start of
// every message. IP thread only.
struct Q931MessageValues {
    std::string callingPartyNumber;
    std::string calledPartyNumber;
    std::string display;
    int cause = 0; // 0 = none

    void Clear() { *this = Q931MessageValues(); }
};
Q931MessageValues& Q931Values();

// Handles the element at `position` of a message of `messageType` whose payload ends at `end`:
// 0 when it is the user-user element (the position stays), 1 when it was handled (go on), -1
// when the walk has to stop. The position always moves past the element handled, and may pass
// `end` when the element claims more octets than are left; nothing at or past `end` is read.
// Faults go out as reports of the call-signalling layer about the flow's conversation.
int Q931ElementWalker(int messageType, const uint8_t*& position, const uint8_t* end,
                      const CAPO& flow, const CPacket& packet);
