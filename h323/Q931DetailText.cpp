#include "h323/Q931DetailText.h"

#include "h323/CappedText.h"
#include "h323/Q931ElementDecodes.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <string>

namespace {

using Octets = std::span<const uint8_t>;

constexpr size_t kHeaderLength = 5;

struct MessageTypeName {
    int type;
    const char* heading;
    bool forbidden;
};

constexpr MessageTypeName kMessageTypes[] = {
    {0x01, "Alerting", false},
    {0x02, "Call Proceeding", false},
    {0x03, "Progress", false},
    {0x05, "Setup", false},
    {0x07, "Connect", false},
    {0x0D, "Setup Acknowledge", false},
    {0x0F, "Connect Acknowledge - FORBIDDEN", true},
    {0x20, "User Information", false},
    {0x21, "Suspend Reject - FORBIDDEN", true},
    {0x22, "Resume Reject - FORBIDDEN", true},
    {0x24, "Hold - FORBIDDEN", true},
    {0x25, "Suspend - FORBIDDEN", true},
    {0x26, "Resume - FORBIDDEN", true},
    {0x28, "Hold Acknowledge - FORBIDDEN", true},
    {0x2D, "Suspend Acknowledge - FORBIDDEN", true},
    {0x2E, "Resume Acknowledge - FORBIDDEN", true},
    {0x30, "Hold Reject - FORBIDDEN", true},
    {0x31, "Retrieve - FORBIDDEN", true},
    {0x33, "Retrieve Acknowledge - FORBIDDEN", true},
    {0x37, "Retrieve Reject - FORBIDDEN", true},
    {0x45, "Disconnect -  FORBIDDEN", true},
    {0x46, "Restart", false},
    {0x4D, "Release - FORBIDDEN", true},
    {0x4E, "Restart Acknowledge", false},
    {0x5A, "Release Complete", false},
    {0x60, "Segment", false},
    {0x62, "Facility", false},
    {0x6E, "Notify", false},
    {0x75, "Status Inquiry", false},
    {0x79, "Congestion Control - FORBIDDEN", true},
    {0x7B, "Information", false},
    {0x7D, "Status", false},
};

const MessageTypeName* FindMessageType(int type) {
    const auto found =
        std::find_if(std::begin(kMessageTypes), std::end(kMessageTypes),
                     [type](const MessageTypeName& row) { return row.type == type; });
    return found != std::end(kMessageTypes) ? found : nullptr;
}

// Single-octet elements: the identifier octet is the whole element.
struct SingleOctetElement {
    int first;
    int last;
    const char* heading;
    bool endsWalk;
};

constexpr SingleOctetElement kSingleOctetElements[] = {
    {0x80, 0x8F, "    Reserved Idenitfier", false},
    {0x90, 0x9F, "    Shift Identifier", false},
    {0xA1, 0xA1, "    Sending Complete Idenitfier", false},
    {0xA0, 0xA0, "    More Data Idenitfier", true},
    {0xB0, 0xBF, "    Congestion Level Idenitfier", true},
    {0xD0, 0xDF, "    Repeat Indication Idenitfier", true},
    {0x00, 0x00, "    Segmentated Message Idenitfier", true},
};

const SingleOctetElement* FindSingleOctetElement(int identifier) {
    for (const SingleOctetElement& row : kSingleOctetElements) {
        if (identifier >= row.first && identifier <= row.last)
            return &row;
    }
    return nullptr;
}

// Elements shown by their heading line with the length only.
struct OneLineElement {
    int identifier;
    const char* format;
};

constexpr OneLineElement kOneLineElements[] = {
    {0x0D, "    Extended Facility Identifier        %d Octets\n"},
    {0x1C, "    Facility Identifier                 %d Octets\n"},
    {0x27, "    Notification Indicator Identifier   %d Octets\n"},
    {0x34, "    Signal Indicator Identifier         %d Octets\n"},
    {0x6D, "    Calling Party SubAddress Idenitfier   Length = %d Octets\n"},
    {0x71, "    Called Party SubAddress Idenitfier    Length = %d Octets\n"},
};

constexpr int kBearerCapability = 0x04;
constexpr int kCause = 0x08;
constexpr int kCallIdentity = 0x10;
constexpr int kCallState = 0x14;
constexpr int kProgressIndicator = 0x1E;
constexpr int kDisplay = 0x28;
constexpr int kDateTime = 0x29;
constexpr int kKeypadFacility = 0x2C;
constexpr int kCallingPartyNumber = 0x6C;
constexpr int kCalledPartyNumber = 0x70;
constexpr int kRedirectingNumber = 0x74;
constexpr int kUserUser = 0x7E;

// A name padded to 40 characters and its value: the layout of the "Length" and "Value" lines.
void Padded(std::string& out, const char* name, const std::string& value) {
    StrAppendFormat(out, "%-40s%s\n", name, value.c_str());
}

// Up to `count` octets of `octets` from `first` on in upper-case hexadecimal, as far as they
// are there; a blank after the `blankAfter`-th one when it is not 0.
std::string Hex(Octets octets, size_t first, size_t count, size_t blankAfter = 0) {
    std::string hex;
    for (size_t i = 0; i < count && first + i < octets.size(); ++i) {
        if (blankAfter != 0 && i == blankAfter)
            hex += ' ';
        StrAppendFormat(hex, "%02X", octets[first + i]);
    }
    return hex;
}

// The value octets by the element's length: all of them up to `whole`, else the first six
// and "..."; none for a length of 0.
std::string HexByLength(Octets octets, int length, int whole) {
    if (length == 0)
        return std::string();
    if (length <= whole)
        return Hex(octets, 0, static_cast<size_t>(length));
    return Hex(octets, 0, 6) + "...";
}

constexpr const char* kElementLength = "      Length                            %d Octets\n";
constexpr const char* kElementValue = "      Value";

// One multi-octet element. `rest` holds the contents octets from octet 3 to the end of the
// message (the fixed-size value lines show what lies there); `own` those the length covers.
struct Element {
    int identifier;
    int length;
    Octets rest;
    Octets own;
};

void PrintWithDecode(const Element& e, const char* heading, const std::string& value,
                     void (*decode)(Octets, std::string&), std::string& block) {
    block += heading;
    block += '\n';
    StrAppendFormat(block, kElementLength, e.length);
    Padded(block, kElementValue, value);
    if (decode != nullptr)
        decode(e.own, block);
}

void PrintMultiOctetElement(const Element& e, std::string& block) {
    for (const OneLineElement& row : kOneLineElements) {
        if (row.identifier == e.identifier) {
            StrAppendFormat(block, row.format, e.length);
            return;
        }
    }
    switch (e.identifier) {
    case kBearerCapability: {
        // Octet 4.1 follows the multirate transfer rate (bits 5 and 4 of octet 4 both set).
        const bool multirate = e.rest.size() > 1 && (e.rest[1] & 0x18) == 0x18;
        PrintWithDecode(e, "    Bearer Capability", Hex(e.rest, 0, multirate ? 4 : 3),
                        DecodeBearerCapability, block);
        return;
    }
    case kCause:
        PrintWithDecode(e, "    Cause Identifier", HexByLength(e.rest, e.length, 6),
                        e.length != 0 ? DecodeCause : nullptr, block);
        return;
    case kCallIdentity:
        PrintWithDecode(e, "    Call Identity Identifier", Hex(e.rest, 0, 6, 3), nullptr, block);
        return;
    case kCallState:
        PrintWithDecode(e, "    Call State Identifier", Hex(e.rest, 0, 1), DecodeCallState, block);
        return;
    case kProgressIndicator:
        PrintWithDecode(e, "    Progress Indicator Identifier", Hex(e.rest, 0, 2),
                        DecodeProgressIndicator, block);
        return;
    case kDisplay: {
        const bool whole = e.length >= 1 && e.length <= 6;
        PrintWithDecode(e, "    Display Identifier",
                        whole ? Hex(e.rest, 0, static_cast<size_t>(e.length))
                              : Hex(e.rest, 0, 6) + "...",
                        nullptr, block);
        return;
    }
    case kDateTime:
        PrintWithDecode(e, "    Date / Time Identifier", Hex(e.rest, 0, 6, 3), nullptr, block);
        return;
    case kKeypadFacility:
        StrAppendFormat(block, "    Keypad Facility Identifier          %d Octets\n", e.length);
        Padded(block, kElementValue, HexByLength(e.rest, e.length, 6));
        return;
    case kCallingPartyNumber:
        PrintWithDecode(e, "    Calling Party Number Idenitfier", HexByLength(e.rest, e.length, 5),
                        DecodePartyNumber, block);
        return;
    case kCalledPartyNumber:
        PrintWithDecode(e, "    Called Party Number Idenitfier", HexByLength(e.rest, e.length, 5),
                        DecodePartyNumber, block);
        return;
    case kRedirectingNumber:
        PrintWithDecode(e, "    Redirecting Number Identifier", Hex(e.rest, 0, 6) + "...",
                        DecodeRedirectingNumber, block);
        return;
    default:
        StrAppendFormat(block, "    Unknown Information Element Identifier - (%02x)\n",
                        e.identifier);
        StrAppendFormat(block, kElementLength, e.length);
        Padded(block, kElementValue, Hex(e.rest, 0, 1) + "...");
        return;
    }
}

void CutShort(std::string& block, size_t present, size_t claimed) {
    StrAppendFormat(block,
                    "      This Information Element Is Cut Short : %zu Of %zu Octets Present\n",
                    present, claimed);
}

// The walk over the elements from octet 6 on.
class ElementWalk {
public:
    ElementWalk(Octets message, CappedText& text) : m_message(message), m_text(text) {}

    Q931UserUser Run() {
        size_t position = kHeaderLength;
        while (position < m_message.size() && !m_ended) {
            std::string block;
            position = Next(position, block);
            if (!m_text.Append(block))
                break;
        }
        return m_userUser;
    }

private:
    // Prints the element at `position` into `block`; the position after it.
    size_t Next(size_t position, std::string& block) {
        const int identifier = m_message[position];
        if (const SingleOctetElement* single = FindSingleOctetElement(identifier)) {
            block += single->heading;
            block += '\n';
            Padded(block, "    Length", "01 Octet");
            Padded(block, "    Value", StrFormat("%02X", identifier));
            m_ended = single->endsWalk;
            return position + 1;
        }
        if (identifier == kUserUser) {
            UserUser(position, block);
            m_ended = true;
            return m_message.size();
        }
        if (position + 1 >= m_message.size()) {
            StrAppendFormat(block,
                            "    Information Element (%02x) Is Cut Short : Its Length Octet Is "
                            "Missing\n",
                            identifier);
            m_ended = true;
            return m_message.size();
        }
        const int length = m_message[position + 1];
        const Octets rest = m_message.subspan(position + 2);
        const size_t present = std::min(rest.size(), static_cast<size_t>(length));
        PrintMultiOctetElement({identifier, length, rest, rest.first(present)}, block);
        if (present < static_cast<size_t>(length))
            CutShort(block, present, static_cast<size_t>(length));
        return position + 2 + static_cast<size_t>(length);
    }

    // The user-user element: a two-octet length, the protocol discriminator, then the H.225.0
    // contents; it ends the walk and closes the Q.931 block.
    void UserUser(size_t position, std::string& block) {
        block += "    User To User\n";
        const Octets rest = m_message.subspan(position + 1);
        if (rest.size() < 2) {
            block += "      This Information Element Is Cut Short : Its Length Octets Are "
                     "Missing\n";
            block += "}\n\n";
            return;
        }
        const size_t length = static_cast<size_t>(rest[0] << 8 | rest[1]);
        StrAppendFormat(block, kElementLength, static_cast<int>(length));
        Padded(block, kElementValue, Hex(rest, 1, 6) + "...");
        block += "      Decode :\n";
        block += "        Protocol Discriminator\n";
        block += "          Length                        01\n";
        const Octets after = rest.subspan(2);
        if (!after.empty())
            StrAppendFormat(block, "          Value                         %02X\n", after[0]);
        block += "        H.225 ASN.1\n";
        block += "          Decode :\n";
        if (after.size() < length)
            CutShort(block, after.size(), length);
        block += "}\n\n";
        m_userUser.found = true;
        if (!after.empty() && length > 0)
            m_userUser.contents = after.subspan(1, std::min(after.size() - 1, length - 1));
    }

    Octets m_message;
    CappedText& m_text;
    bool m_ended = false;
    Q931UserUser m_userUser;
};

} // namespace

Q931UserUser PrintQ931Message(Octets message, CappedText& text) {
    std::string header = "value Q.931 ::= Call Signalling :\n{\n";
    const size_t size = message.size();
    if (size >= 1) {
        header += "  Protocol Discriminator\n";
        Padded(header, "    Length", "01 Octet");
        Padded(header, "    Value", StrFormat("%02X", message[0]));
    }
    if (size >= 4) {
        header += "  Call Reference\n";
        Padded(header, "    Length", StrFormat("%d Octets", message[1]));
        Padded(header, "    Value", StrFormat("%d", message[2] * 256 + message[3]));
    }
    const MessageTypeName* type = nullptr;
    if (size >= kHeaderLength) {
        type = FindMessageType(message[4]);
        if (type != nullptr) {
            StrAppendFormat(header, "  Message Type - %s\n", type->heading);
            Padded(header, "    Length", "01 Octet");
        } else {
            header += "  Unknown Message Type\n";
        }
        Padded(header, "    Value", StrFormat("%02X", message[4]));
    } else {
        StrAppendFormat(
            header, "  This Q.931 Message Is Cut Short : %zu Of 5 Header Octets Present\n", size);
    }
    if (!text.Append(header))
        return {};
    if (type == nullptr || type->forbidden || size == kHeaderLength)
        return {};
    if (!text.Append("  Q.931 Information Elements : \n"))
        return {};
    return ElementWalk(message, text).Run();
}
