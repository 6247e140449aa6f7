#include "h323/Q931ElementDecodes.h"

#include "platform/StrFormat.h"

#include <string_view>

namespace {

struct Named {
    int value;
    const char* text;
};

constexpr std::string_view kReservedValue = "Reserved Value";

constexpr Named kCodingStandards[] = {
    {0, "ITU-T"},
    {1, "ISO/IEC"},
    {2, "National Standard"},
    {3, "Standard Defined For Network"},
};

constexpr Named kTransferCapabilities[] = {
    {0, "Speech"},
    {8, "Unrestricted Digital Information"},
    {9, "Restricted Digital Information"},
    {16, "3.1 k Hz Audio"},
    {17, "Unrestricted Digital Information With Tones"},
    {24, "Video"},
};

constexpr Named kTransferModes[] = {{0, "Circuit Mode"}, {2, "Packet Mode"}};

constexpr int kMultirate = 24;
constexpr Named kTransferRates[] = {
    {0, "Packet Mode Calls"},
    {16, "64 k Bits/Sec"},
    {17, "2 * 64 k Bits/Sec"},
    {19, "384 k Bits/Sec"},
    {21, "1536 k Bits/Sec"},
    {23, "1920 k Bits/Sec"},
    {kMultirate, "Multirate (64 k Bits/Sec Base Rate)"},
};

constexpr Named kLayer1Protocols[] = {
    {2, "G.711 u-Law"},
    {3, "G.711 a_Law"},
    {5, "H.221 and H.242"},
};

constexpr Named kCauseLocations[] = {
    {0, "User"},
    {1, "Private Network Serving Local User"},
    {2, "Public Network Serving Local User"},
    {3, "Transit Network"},
    {4, "Public Network Serving Remote User"},
    {5, "Private Network Serving Remote User"},
    {7, "International Network"},
    {10, "Network Beyond Interworking Point"},
};

constexpr Named kRecommendations[] = {
    {0, "Q.931"},
    {3, "X.21"},
    {4, "X.25"},
    {5, "Q.1031/Q.1051"},
};

constexpr Named kCauseClasses[] = {
    {0, "Normal Event"},
    {1, "Normal Event"},
    {2, "Resource Unavailable"},
    {3, "Service or Option Not Available"},
    {4, "Service or Option Not Implemented"},
    {5, "Invalid Message"},
    {6, "Protocol Error"},
    {7, "Interworking"},
};

constexpr Named kCauses[] = {
    {1, "Unallocated Number"},
    {2, "No Route To Specified Transit Network"},
    {3, "No Route To Destination"},
    {4, "Send Special Information Tone"},
    {5, "Misdialed Trunk Prefix"},
    {6, "Channel Unacceptable"},
    {7, "Call Awarded And Being Delivereed In An Established Channel"},
    {8, "Preemption"},
    {9, "Preemption Circuit Reserved For Reuse"},
    {16, "Normal Call Clearing"},
    {17, "User Busy"},
    {18, "No User Responding"},
    {19, "No Answer From User"},
    {20, "Subscriber Absent"},
    {21, "Call Rejected"},
    {22, "Number Changed"},
    {26, "Non-Selected User Clearing"},
    {27, "Destination Out Of Order"},
    {28, "Invalid Number Format"},
    {29, "Facility Rejected"},
    {30, "Response To Status Enquiry"},
    {31, "Normal, Unspecified"},
    {34, "No Circuit/Channel Available"},
    {38, "Network Out Of Order"},
    {39, "Permanent Frame Mode Connection Out Of Service"},
    {40, "Permanent Frame Mode Connection Operational"},
    {41, "Temporary Failure"},
    {42, "Switching Equiptment Congestion"},
    {43, "Access Information Discarded"},
    {44, "Requested Circuit/Channel Not Available"},
    {46, "Precedence Call Blocked"},
    {47, "Resource Unavailable, Unspecified"},
    {49, "Quality Of Service Unavailable"},
    {50, "Requested Facility Not Subscribed"},
    {53, "Outgoing Calls Barred Within CUG"},
    {55, "Incomming Calls Barred Within CUG"},
    {57, "Bearer Capability Not Authorized"},
    {58, "Bearer Capability Not Presently Available"},
    {62, "Inconsistancy In Designated Outgoing Access Information And Subscriber Class"},
    {63, "Service or Option Not Available, Unspecified"},
    {65, "Bearer Capability Not Implemented"},
    {66, "Channel Type Not Implemented"},
    {69, "Requested Facility Not Implemented"},
    {70, "Only Restricted Digital Information Bearer Capability Is Available"},
    {79, "Service or Option Not Implemented, Not Specified"},
    {81, "Invalid Call Reference Value"},
    {82, "Identified Channel Does Not Exist"},
    {83, "A Suspended Call Exists, But This Call Identity Does Not"},
    {84, "Call Identity In Use"},
    {85, "No Call Suspended"},
    {86, "Call Having The Requested Call Identity Has Been Cleared"},
    {87, "User Not Member Of CUG"},
    {88, "Incomapible Destination"},
    {90, "Non-Existant CUG"},
    {91, "Invalid Transit Network Selection"},
    {95, "Invalid Message, Unspecified"},
    {96, "Mandatory Information Element Is Missing"},
    {97, "Message Type Non-Existent Or Not Implemented"},
    {98, "Message Type Not Compatible With Call State"},
    {99, "Information Element/Parameter Non-Existent Or Not Implemented"},
    {100, "Invalid Information Element Contents"},
    {101, "Message Not Compatible With Call State"},
    {102, "Recovery On Timer Expiry"},
    {103, "Parameter Non_Existant Or Not Implementer, Passed On"},
    {110, "Message With Unrecognized Parameter, Discarded"},
    {111, "Protocol Error, Unspecified"},
    {127, "Interworking, Unspecified"},
};

constexpr Named kCallStates[] = {
    {0, "NULL"},
    {1, "Call Initiated"},
    {2, "Overlap Sending"},
    {3, "Outgoing Call Proceeding"},
    {4, "Call Delivered"},
    {6, "Call Present"},
    {7, "Call Received"},
    {8, "Connect Request"},
    {9, "Incomming Call Proceeding"},
    {10, "Active"},
    {11, "Disconnect Request"},
    {12, "Disconnect Indication"},
    {15, "Suspend Request"},
    {17, "Resume Request"},
    {19, "Release Request"},
    {22, "Call Abort"},
    {25, "Overlay Receiving"},
};

constexpr std::string_view kReserved = "Reserved";

constexpr Named kProgressLocations[] = {
    {0, "User"},
    {1, "Private Network Serving The Local User"},
    {2, "Public Network Serving The Local User"},
    {3, "Transit Network"},
    {4, "Public Network Serving The Remote User"},
    {5, "Private Network Serving The Remote User"},
    {10, "Network Beyond The Interworking Point"},
};

constexpr Named kProgressDescriptions[] = {
    {1, "Call Is Not End To End ISDN"},
    {2, "Destination Address Is Non ISDN"},
    {3, "Origination Address Is Non ISDN"},
    {4, "Call Has Returned To ISDN"},
    {5, "Interworking Has Occurred And Has Resulted In A Telecommunications Service Charge"},
    {8, "In Band Information Or An Appropriate Pattern Is Now Available"},
};

constexpr Named kNumberTypes[] = {
    {0, "Unknown"},
    {1, "International Number"},
    {2, "National Number"},
    {3, "Network Specific Number"},
    {4, "Subscriber Number"},
    {6, "Abbreviated Number"},
    {7, "Reserved For Extension"},
};

constexpr Named kNumberingPlans[] = {
    {0, "Unknown"},
    {1, "ISDN/Telephony Numbering"},
    {3, "Data Numbering"},
    {4, "Telex Numbering"},
    {8, "National Standard Numbering"},
    {9, "Private Numbering"},
    {15, "Reserved For Extension"},
};

constexpr Named kRedirectingPlans[] = {
    {0, "Unknown"},
    {1, "ISDN / Telephony Numbering Plan"},
    {3, "Data Numbering Plan"},
    {4, "Telex Numbering Plan"},
    {8, "National Standard Numbering Plan"},
    {9, "Private Numbering Plan"},
    {15, "Reserved For Extension"},
};

constexpr Named kPresentations[] = {
    {0, "Presentation Allowed"},
    {1, "Presentation Restricted"},
    {2, "Number Not Available Due To Interworking"},
    {3, "Reserved"},
};

constexpr Named kScreenings[] = {
    {0, "User Provided, Not Screened"},
    {1, "User Provided, Verified And Passed"},
    {2, "User Provided, Verified And Failed"},
    {3, "Network Provided"},
};

constexpr Named kRedirectionReasons[] = {
    {0, "Unknown"},
    {1, "Call Forwarding Busy Or Called DTE Busy"},
    {2, "Call Forwarding No Reply"},
    {4, "Call Deflection"},
    {9, "Called DTE Out Of Order"},
    {10, "Call Forwarding By The Called DTE"},
    {15, "Call Forwarding Unconditional Or Systematic Call Redirection"},
};

std::string_view Lookup(std::span<const Named> table, int value,
                        std::string_view otherwise = kReservedValue) {
    for (const Named& row : table) {
        if (row.value == value)
            return row.text;
    }
    return otherwise;
}

// The bits `high` down to `low` (8 = the octet's high bit, 1 its low bit).
int Bits(uint8_t octet, int high, int low) {
    return (octet >> (low - 1)) & ((1 << (high - low + 1)) - 1);
}

// Writes the decode lines at their fixed indentations and hands out the contents octets one by
// one; once they run out, nothing more is written.
class Decode {
public:
    Decode(std::span<const uint8_t> contents, std::string& out) : m_contents(contents), m_out(out) {
        m_out += "      Decode :\n";
    }

    // The next octet under its heading ("        Octet 3"); false when the element ends first.
    bool NextOctet(const char* name, uint8_t& octet) {
        if (m_next >= m_contents.size())
            return false;
        octet = m_contents[m_next++];
        StrAppendFormat(m_out, "        Octet %s\n", name);
        return true;
    }
    void Extension(uint8_t octet) {
        Field("Extension",
              (octet & 0x80) != 0 ? "Extension Bit is Set" : "Extension Bit is Not Set");
    }
    void Field(std::string_view name, std::string_view value) {
        m_out.append(10, ' ').append(name) += '\n';
        m_out.append(12, ' ').append(value) += '\n';
    }
    std::string& Out() { return m_out; }
    size_t Rest() const { return m_contents.size() - m_next; }
    std::span<const uint8_t> RestOctets() const { return m_contents.subspan(m_next); }

private:
    std::span<const uint8_t> m_contents;
    std::string& m_out;
    size_t m_next = 0;
};

void CodingStandard(Decode& d, int value) {
    d.Field("Coding Standard", Lookup(kCodingStandards, value));
}

} // namespace

void DecodeBearerCapability(std::span<const uint8_t> contents, std::string& out) {
    Decode d(contents, out);
    uint8_t octet = 0;
    if (!d.NextOctet("3", octet))
        return;
    d.Extension(octet);
    CodingStandard(d, Bits(octet, 7, 6));
    d.Field("Information Transfer Capability", Lookup(kTransferCapabilities, Bits(octet, 5, 1)));
    if (!d.NextOctet("4", octet))
        return;
    d.Extension(octet);
    d.Field("Transfer Mode", Lookup(kTransferModes, Bits(octet, 7, 6)));
    const int rate = Bits(octet, 5, 1);
    d.Field("Information Transfer Rate", Lookup(kTransferRates, rate));
    if (rate == kMultirate) {
        if (!d.NextOctet("4.1", octet))
            return;
        d.Extension(octet);
        StrAppendFormat(d.Out(), "          Rate Multiplier = %d\n", Bits(octet, 7, 1));
    }
    if (!d.NextOctet("5", octet))
        return;
    d.Extension(octet);
    d.Field("Layer 1 Identification", Bits(octet, 7, 6) == 1 ? "Layer 1 Protocol Indication"
                                                             : "Layer 1 Protocol is Reserved");
    d.Field("Information Layer 1 Protocol", Lookup(kLayer1Protocols, Bits(octet, 5, 1)));
}

void DecodeCause(std::span<const uint8_t> contents, std::string& out) {
    Decode d(contents, out);
    uint8_t octet = 0;
    if (!d.NextOctet("3", octet))
        return;
    d.Extension(octet);
    CodingStandard(d, Bits(octet, 7, 6));
    d.Field("Location", Lookup(kCauseLocations, Bits(octet, 4, 1)));
    if ((octet & 0x80) == 0) {
        if (!d.NextOctet("3a", octet))
            return;
        d.Extension(octet);
        d.Field("Recommendation", Lookup(kRecommendations, Bits(octet, 7, 1)));
    }
    if (!d.NextOctet("4", octet))
        return;
    d.Extension(octet);
    std::string& text = d.Out();
    text += "          Cause Value\n";
    StrAppendFormat(text, "            Class : %s\n",
                    std::string(Lookup(kCauseClasses, Bits(octet, 7, 5))).c_str());
    StrAppendFormat(text, "            Value : %s\n",
                    std::string(Lookup(kCauses, Bits(octet, 7, 1))).c_str());
}

void DecodeCallState(std::span<const uint8_t> contents, std::string& out) {
    Decode d(contents, out);
    uint8_t octet = 0;
    if (!d.NextOctet("3", octet))
        return;
    CodingStandard(d, Bits(octet, 8, 7));
    d.Field("Call State", Lookup(kCallStates, Bits(octet, 6, 1)));
}

void DecodeProgressIndicator(std::span<const uint8_t> contents, std::string& out) {
    Decode d(contents, out);
    uint8_t octet = 0;
    if (!d.NextOctet("3", octet))
        return;
    d.Extension(octet);
    CodingStandard(d, Bits(octet, 7, 6));
    d.Field("Location", Lookup(kProgressLocations, Bits(octet, 4, 1), kReserved));
    if (!d.NextOctet("4", octet))
        return;
    d.Extension(octet);
    d.Field("Progress Description", Lookup(kProgressDescriptions, Bits(octet, 7, 1), kReserved));
}

namespace {

// Octet 3 of a party number: type of number and, for the types that have one (every type for
// a redirecting number), the numbering plan.
void NumberType(Decode& d, uint8_t octet, const char* planName, std::span<const Named> plans,
                bool planForEveryType) {
    d.Extension(octet);
    const int type = Bits(octet, 7, 5);
    d.Field("Type Of Number", Lookup(kNumberTypes, type));
    const bool hasPlan = planForEveryType || type == 0 || type == 1 || type == 2 || type == 4;
    d.Field(planName, hasPlan ? Lookup(plans, Bits(octet, 4, 1)) : kReservedValue);
}

} // namespace

void DecodePartyNumber(std::span<const uint8_t> contents, std::string& out) {
    Decode d(contents, out);
    uint8_t octet = 0;
    if (!d.NextOctet("3", octet))
        return;
    NumberType(d, octet, "Numbering Plan", kNumberingPlans, false);
}

void DecodeRedirectingNumber(std::span<const uint8_t> contents, std::string& out) {
    Decode d(contents, out);
    uint8_t octet = 0;
    if (!d.NextOctet("3", octet))
        return;
    NumberType(d, octet, "Numbering Plan ID", kRedirectingPlans, true);
    if (!d.NextOctet("4", octet))
        return;
    d.Extension(octet);
    d.Field("Presentation Indicator", Lookup(kPresentations, Bits(octet, 7, 6)));
    d.Field("Screening Indicator", Lookup(kScreenings, Bits(octet, 2, 1)));
    if (!d.NextOctet("5", octet))
        return;
    d.Extension(octet);
    d.Field("Reason For Redirection", Lookup(kRedirectionReasons, Bits(octet, 4, 1)));
    // The digits from octet 6 on: up to three of them are shown.
    const size_t length = contents.size();
    if (length < 4) {
        out += "        Number Digits Not Present\n";
        return;
    }
    const std::span<const uint8_t> digits = d.RestOctets();
    out += "        Number Digits                   ";
    for (size_t i = 0; i < digits.size() && i < 3; ++i)
        StrAppendFormat(out, "%02X", digits[i]);
    if (length > 6)
        out += "...";
    out += '\n';
}
