#include "h323/Q931Elements.h"

#include "capture/LayerCodes.h"
#include "h323/H323Reports.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace {

using Contents = std::span<const uint8_t>;

// The message types that have an element table, as bits of one mask per element.
enum Allowed : uint16_t {
    AL = 1 << 0,
    CP = 1 << 1,
    PR = 1 << 2,
    SE = 1 << 3,
    CO = 1 << 4,
    SA = 1 << 5,
    RC = 1 << 6,
    FA = 1 << 7,
    NO = 1 << 8,
    SI = 1 << 9,
    IN = 1 << 10,
    ST = 1 << 11,
};

struct MessageTable {
    int type;
    uint16_t bit;
    const char* illegalText;
};

constexpr MessageTable kMessages[] = {
    {Q931_ALERTING, AL,
     "An Illegal Q.931 Element Identifier Was Received In The Alerting Message : "},
    {Q931_CALL_PROCEEDING, CP,
     "An Illegal Q.931 Element Identifier Was Received In The Call Proceeding Message : "},
    {Q931_PROGRESS, PR,
     "An Illegal Q.931 Element Identifier Was Received In The Progress Message : "},
    {Q931_SETUP, SE, "An Illegal Q.931 Element Identifier Was Received In The Setup Message : "},
    {Q931_CONNECT, CO,
     "An Illegal Q.931 Element Identifier Was Received In The Connect Message : "},
    {Q931_SETUP_ACKNOWLEDGE, SA,
     "An Illegal Q.931 Element Identifier Was Received In The Setup Acknowledge Message : "},
    {Q931_RELEASE_COMPLETE, RC,
     "An Illegal Q.931 Element Identifier Was Received In The Release Complete Message : "},
    {Q931_FACILITY, FA,
     "An Illegal Q.931 Element Identifier Was Received In The Facility Message : "},
    {Q931_NOTIFY, NO, "An Illegal Q.931 Element Identifier Was Received In The Notify Message : "},
    {Q931_STATUS_INQUIRY, SI,
     "An Illegal Q.931 Element Identifier Was Received In The Status Inquiry Message : "},
    {Q931_INFORMATION, IN,
     "An Illegal Q.931 Element Identifier Was Received In The Information Message : "},
    {Q931_STATUS, ST, "An Illegal Q.931 Element Identifier Was Received In The Status Message : "},
};

struct Check {
    const CAPO& flow;
    const CPacket& packet;
    uint8_t identifier;
    int length; // the length octet, which may claim more than `contents` holds
    Contents contents;

    int Octet(size_t i) const { return i < contents.size() ? contents[i] : 0; }

    // Identifier, length and up to `octets` content octets as "%02X" fields; " ..." when the
    // element holds more, or always with `ellipsis`.
    std::string Dump(int octets, bool ellipsis = false) const {
        std::string dump = StrFormat("%02X %02X", identifier, length);
        const int shown = std::min({length, octets, static_cast<int>(contents.size())});
        for (int i = 0; i < shown; ++i)
            StrAppendFormat(dump, " %02X", contents[static_cast<size_t>(i)]);
        if (ellipsis || length > octets)
            dump += " ...";
        return dump;
    }
    void Warn(const char* message, const std::string& dump) const {
        ReportH323Fault(LAYER_H225, flow, packet, StrFormat("%s %s", message, dump.c_str()), true);
    }
};

// Contents taken as text: up to the first NUL, which terminals put behind a display name.
std::string Text(Contents contents) {
    const auto nul = std::find(contents.begin(), contents.end(), uint8_t{0});
    return std::string(contents.begin(), nul);
}

bool In(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool BearerCapabilityIsSound(const Check& c) {
    const int length = static_cast<int>(c.contents.size());
    if (length >= 2 && (c.Octet(1) & 0x60) == 0x40)
        return true;
    if (length != 3 && length != 4)
        return false;
    const int o1 = c.Octet(0), o2 = c.Octet(1), o3 = c.Octet(2);
    if ((o1 & 0x80) == 0 || (o1 & 0x60) != 0 || !In(o1 & 0x1F, {0, 8, 9, 16, 17, 24}))
        return false;
    const int rate = o2 & 0x1F;
    if ((o2 & 0x60) != 0 || !In(rate, {0, 16, 17, 19, 21, 23, 24}))
        return false;
    if (rate != 24 && length == 4)
        return (o2 & 0x80) != 0 && (o3 & 0x80) != 0 && (o3 & 0x60) == 0x20 &&
               In(o3 & 0x1F, {2, 3, 5});
    return true;
}

void CheckBearerCapability(const Check& c) {
    if (!BearerCapabilityIsSound(c))
        c.Warn("The Q.931 Bearer Capability Information Element is Incorrectly Specified - Bearer "
               "Value : ",
               c.Dump(4));
}

void ReadCause(const Check& c) {
    if (c.contents.size() == 3)
        Q931Values().cause = c.Octet(2) & 0x7F;
}

void CheckCallState(const Check& c) {
    const int state = c.Octet(0);
    if (state >= 26 || In(state, {5, 13, 14, 16, 18, 20, 21, 23, 24}))
        c.Warn("The Q.931 Call State Information Element is Incorrectly Specified - Call State "
               "Value : ",
               c.Dump(1));
}

void CheckFacility(const Check& c) {
    c.Warn("The Q.931 Facility Information Element is Incorrectly Specified. Facility Value : ",
           c.Dump(1, true));
}

void CheckNotificationIndicator(const Check& c) {
    if (c.contents.size() != 1 || !In(c.Octet(0) & 0x7F, {0, 1, 2}))
        c.Warn("The Q.931 Notification Information Element Contains A Reserved Value - "
               "Notification Value : ",
               c.Dump(1));
}

void ReadDisplay(const Check& c) {
    constexpr size_t kLongestDisplay = 82;
    if (c.contents.size() > kLongestDisplay) {
        c.Warn("The Q.931 Display Information Element is Incorrectly Specified - Display Value : ",
               c.Dump(1, true));
        return;
    }
    Q931Values().display = Text(c.contents);
}

void CheckSignal(const Check& c) {
    const int signal = c.Octet(0);
    if (c.contents.size() != 1 ||
        !(signal <= 0x09 || (signal >= 0x3F && signal <= 0x47) || signal == 0x4F))
        c.Warn("The Q.931 Signal Information Element is Incorrectly Specified - Signal Value : ",
               c.Dump(1));
}

// The digits of a party number: after octet 3 (extension bit set) or after octet 3a. A number
// too short to hold its octet 3a has no digits.
std::string PartyNumber(const Check& c) {
    const size_t skip = (c.Octet(0) & 0x80) != 0 ? 1 : 2;
    if (c.contents.size() <= skip)
        return std::string();
    return Text(c.contents.subspan(skip));
}

void ReadCallingPartyNumber(const Check& c) {
    Q931Values().callingPartyNumber = PartyNumber(c);
}

void ReadCalledPartyNumber(const Check& c) {
    Q931Values().calledPartyNumber = PartyNumber(c);
}

void CheckSubaddress(const Check& c, const char* message) {
    if ((c.Octet(0) & 0x70) != 0x00 && (c.Octet(0) & 0x70) != 0x20)
        c.Warn(message, c.Dump(4));
}

void CheckCallingPartySubaddress(const Check& c) {
    CheckSubaddress(c, "The Q.931 Calling Party Subaddress Information Element is Incorrectly "
                       "Specified - Calling Party Subaddress Value : ");
}

void CheckCalledPartySubaddress(const Check& c) {
    CheckSubaddress(c, "The Q.931 Called Party Subaddress Information Element is Incorrectly "
                       "Specified - Called Party Subaddress Value : ");
}

struct ElementRule {
    uint8_t identifier;
    void (*check)(const Check&); // null: accepted as it stands
    uint16_t allowedIn;
};

constexpr ElementRule kElements[] = {
    {0x04, &CheckBearerCapability, AL | CP | PR | SE | CO | NO},
    {0x08, &ReadCause, PR | RC | ST},
    {0x0D, nullptr, AL | CP | PR | SE | CO | FA},
    {0x14, &CheckCallState, ST},
    {0x18, nullptr, AL | CP | PR | SE | CO | SA},
    {0x1C, &CheckFacility, AL | CP | PR | SE | CO | RC | FA},
    {0x1E, nullptr, AL | CP | PR | CO | SA},
    {0x27, &CheckNotificationIndicator, AL | CP | PR | SE | CO | RC | FA | NO},
    {0x28, &ReadDisplay, AL | CP | PR | SE | CO | SA | RC | FA | NO | SI | IN | ST},
    {0x29, nullptr, CO},
    {0x2C, nullptr, SE | IN},
    {0x34, &CheckSignal, AL | SE | SA | RC | IN},
    {0x6C, &ReadCallingPartyNumber, SE | FA},
    {0x6D, &CheckCallingPartySubaddress, SE},
    {0x70, &ReadCalledPartyNumber, SE | FA | IN},
    {0x71, &CheckCalledPartySubaddress, SE},
    {0x74, nullptr, SE},
    {0x7C, nullptr, SE | CO},
    {0x7D, nullptr, AL | CP | PR | SE | CO},
};

const MessageTable* TableOf(int messageType) {
    for (const MessageTable& table : kMessages) {
        if (table.type == messageType)
            return &table;
    }
    return nullptr;
}

const ElementRule* RuleOf(uint8_t identifier) {
    for (const ElementRule& rule : kElements) {
        if (rule.identifier == identifier)
            return &rule;
    }
    return nullptr;
}

void ReportFault(const CAPO& flow, const CPacket& packet, const std::string& text) {
    ReportH323Fault(LAYER_H225, flow, packet, text, false);
}

int SingleOctetElement(uint8_t identifier, const CAPO& flow, const CPacket& packet) {
    if (identifier <= 0x8F) {
        ReportFault(flow, packet,
                    StrFormat("A Reserved Q.931 Element Identifier Was Received : %d", identifier));
        return -1;
    }
    if (identifier <= 0x9F) // shift: the elements after it are of another codeset
        return -1;
    if (identifier == 0xA0) {
        ReportFault(flow, packet, "A Forbidden Q.931 Element Identifier Was Received :  More Data");
        return -1;
    }
    if (identifier == 0xA1) // sending complete
        return 1;
    if (identifier >= 0xB0 && identifier <= 0xBF) {
        ReportFault(flow, packet,
                    "A Forbidden Q.931 Element Identifier Was Received :  Conjestion Level");
        return -1;
    }
    ReportFault(flow, packet,
                "A Forbidden Q.931 Element Identifier Was Received :  Repeat Indicator");
    return -1;
}

bool IsSingleOctet(uint8_t identifier) {
    return (identifier >= 0x80 && identifier <= 0xA1) ||
           (identifier >= 0xB0 && identifier <= 0xBF) || (identifier >= 0xD0 && identifier <= 0xDF);
}

const char* ForbiddenVariableElement(uint8_t identifier) {
    switch (identifier) {
    case 0x00:
        return "Segmented Message";
    case 0x20:
        return "Network Specific Facilities";
    case 0x78:
        return "Transit Network Selection";
    case 0x79:
        return "Restart Indicator";
    default:
        return nullptr;
    }
}

} // namespace

Q931MessageValues& Q931Values() {
    static Q931MessageValues values;
    return values;
}

int Q931ElementWalker(int messageType, const uint8_t*& position, const uint8_t* end,
                      const CAPO& flow, const CPacket& packet) {
    if (position >= end)
        return -1;
    const uint8_t identifier = *position;
    if (identifier == kQ931UserUserElement)
        return 0;
    if (IsSingleOctet(identifier)) {
        ++position;
        return SingleOctetElement(identifier, flow, packet);
    }

    // Identifier, length, contents. A length octet past the end claims nothing; contents past
    // the end are not there to check.
    const uint8_t* contents = position + 1 < end ? position + 2 : end;
    const int length = position + 1 < end ? position[1] : 0;
    const auto left = static_cast<size_t>(end > contents ? end - contents : 0);
    position = end - position >= length + 2 ? position + length + 2 : end;
    const Check check{flow, packet, identifier, length,
                      Contents(contents, std::min(static_cast<size_t>(length), left))};

    if (const char* forbidden = ForbiddenVariableElement(identifier)) {
        ReportFault(
            flow, packet,
            StrFormat("A Forbidden Q.931 Element Identifier Was Received :  %s", forbidden));
        return -1;
    }
    if (messageType == Q931_USER_INFORMATION)
        return 1;
    const MessageTable* table = TableOf(messageType);
    if (table == nullptr) {
        ReportFault(
            flow, packet,
            StrFormat("%s : %02X", "An Unknown Q.931 Message Was Received : ", messageType));
        return 1;
    }
    const ElementRule* rule = RuleOf(identifier);
    if (rule == nullptr || (rule->allowedIn & table->bit) == 0) {
        ReportFault(flow, packet, StrFormat("%s %02X", table->illegalText, identifier));
        return 1;
    }
    if (rule->check != nullptr && length > 0)
        rule->check(check);
    return 1;
}
