#include "sip/SipHeaderTable.h"

#include "sip/AcceptLines.h"
#include "sip/AddressLines.h"
#include "sip/AuthLines.h"
#include "sip/NumericLines.h"
#include "sip/SipText.h"
#include "sip/StartLines.h"
#include "sip/TextLines.h"
#include "sip/TokenLines.h"
#include "sip/ViaLine.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

template <class Line>
std::unique_ptr<CSipMessageLine> Make(std::string_view text) {
    return std::make_unique<Line>(text);
}

// The name-and-value lines parse a given text at once; the table hands out unparsed lines.
template <class Line>
std::unique_ptr<CSipMessageLine> MakeUnparsed(std::string_view text) {
    auto line = std::make_unique<Line>();
    line->SetText(text);
    return line;
}

// clang-format off
constexpr std::array<SipHeaderEntry, 57> kHeaders = {{
    {"Accept", nullptr, LINE_ACCEPT, Make<CAcceptLine>},
    {"Accept-Encoding", nullptr, LINE_ACCEPT_ENCODING, Make<CAcceptEncodingLine>},
    {"Accept-Language", nullptr, LINE_ACCEPT_LANGUAGE, Make<CAcceptLanguageLine>},
    {"Alert-Info", nullptr, LINE_ALERT_INFO, MakeUnparsed<CAlertInfoLine>},
    {"Allow", nullptr, LINE_ALLOW, Make<CAllowLine>},
    {"Allow-Events", nullptr, LINE_ALLOW_EVENTS, Make<CAllowEventsLine>},
    {"Authentication-Info", nullptr, LINE_AUTHENTICATION_INFO, MakeUnparsed<CAuthenticationInfoLine>},
    {"Authorization", nullptr, LINE_AUTHORIZATION, Make<CAuthorizationLine>},
    {"Call-ID", "i", LINE_CALL_ID, Make<CCallIDLine>},
    {"Acme-Call-ID", nullptr, LINE_ACME_CALL_ID, Make<CAcmeCallIDLine>},
    {"Call-Info", nullptr, LINE_CALL_INFO, MakeUnparsed<CCallInfoLine>},
    {"Contact", "m", LINE_CONTACT, Make<CContactLine>},
    {"Content-Disposition", nullptr, LINE_CONTENT_DISPOSITION, Make<CContentDispositionLine>},
    {"Content-Encoding", "e", LINE_CONTENT_ENCODING, Make<CContentEncodingLine>},
    {"Content-Function", nullptr, LINE_CONTENT_FUNCTION, Make<CContentFunctionLine>},
    {"Content-Language", nullptr, LINE_CONTENT_LANGUAGE, MakeUnparsed<CContentLanguageLine>},
    {"Content-Length", "l", LINE_CONTENT_LENGTH, Make<CContentLengthLine>},
    {"Content-Type", "c", LINE_CONTENT_TYPE, Make<CContentTypeLine>},
    {"CSeq", nullptr, LINE_CSEQ, Make<CCSeqLine>},
    {"Date", nullptr, LINE_DATE, Make<CDateLine>},
    {"Encryption", nullptr, LINE_ENCRYPTION, Make<CEncryptionLine>},
    {"Error-Info", nullptr, LINE_ERROR_INFO, MakeUnparsed<CErrorInfoLine>},
    {"Event", nullptr, LINE_EVENT, Make<CEventLine>},
    {"Expires", nullptr, LINE_EXPIRES, Make<CExpiresLine>},
    {"From", "f", LINE_FROM, Make<CFromLine>},
    {"Hide", nullptr, LINE_HIDE, Make<CHideLine>},
    {"In-Reply-To", nullptr, LINE_IN_REPLY_TO, Make<CInReplyToLine>},
    {"Max-Forwards", nullptr, LINE_MAX_FORWARDS, Make<CMaxForwardsLine>},
    {"MIME-Version", nullptr, LINE_MIME_VERSION, Make<CMIMEVersionLine>},
    {"Min-Expires", nullptr, LINE_MIN_EXPIRES, Make<CMinExpiresLine>},
    {"Min-SE", nullptr, LINE_MIN_SE, Make<CMinSELine>},
    {"Organization", nullptr, LINE_ORGANIZATION, Make<COrganizationLine>},
    {"Priority", nullptr, LINE_PRIORITY, Make<CPriorityLine>},
    {"Proxy-Authenticate", nullptr, LINE_PROXY_AUTHENTICATE, Make<CProxyAuthenticateLine>},
    {"Proxy-Authorization", nullptr, LINE_PROXY_AUTHORIZATION, Make<CProxyAuthorizationLine>},
    {"Proxy-Require", nullptr, LINE_PROXY_REQUIRE, Make<CProxyRequireLine>},
    {"RAck", nullptr, LINE_RACK, Make<CRAckLine>},
    {"Record-Route", nullptr, LINE_RECORD_ROUTE, Make<CRecordRouteLine>},
    {"Refer-To", "r", LINE_REFER_TO, Make<CReferToLine>},
    {"Referred-By", "b", LINE_REFERRED_BY, Make<CReferredByLine>},
    {"Reply-To", nullptr, LINE_REPLY_TO, MakeUnparsed<CReplyToLine>},
    {"Require", nullptr, LINE_REQUIRE, Make<CRequireLine>},
    {"Response-Key", nullptr, LINE_RESPONSE_KEY, Make<CResponseKeyLine>},
    {"Retry-After", nullptr, LINE_RETRY_AFTER, Make<CRetryAfterLine>},
    {"Route", nullptr, LINE_ROUTE, Make<CRouteLine>},
    {"RSeq", nullptr, LINE_RSEQ, Make<CRSeqLine>},
    {"Server", nullptr, LINE_SERVER, Make<CServerLine>},
    {"Session-Expires", "x", LINE_SESSION_EXPIRES, Make<CSessionExpiresLine>},
    {"Subject", "s", LINE_SUBJECT, Make<CSubjectLine>},
    {"Supported", "k", LINE_SUPPORTED, Make<CSupportedLine>},
    {"Timestamp", nullptr, LINE_TIMESTAMP, Make<CTimestampLine>},
    {"To", "t", LINE_TO, Make<CToLine>},
    {"Unsupported", nullptr, LINE_UNSUPPORTED, Make<CUnsupportedLine>},
    {"User-Agent", nullptr, LINE_USER_AGENT, Make<CUserAgentLine>},
    {"Warning", nullptr, LINE_WARNING, Make<CWarningLine>},
    {"WWW-Authenticate", nullptr, LINE_WWW_AUTHENTICATE, Make<CWWWAuthenticateLine>},
    {"Via", "v", LINE_VIA, Make<CViaLine>},
}};
// clang-format on

// A header line's name is found by one probe into a table of slots built at compile time: the
// seed below is the first that gives every long and compact name a slot of its own (a perfect
// hash), so a message's lines cost a hash each instead of a walk through the table above. The
// hash reads a name's length and its first, middle and last letters only, which tell the names
// apart; the one entry a slot names is then compared with the whole name.
constexpr std::size_t kSlotCount = 512;

constexpr std::uint32_t NameHash(std::string_view name, std::uint32_t seed) {
    std::uint32_t hash = (seed ^ static_cast<std::uint32_t>(name.size())) * 16777619u;
    hash = (hash ^ static_cast<unsigned char>(AsciiLower(name.front()))) * 16777619u;
    hash = (hash ^ static_cast<unsigned char>(AsciiLower(name[name.size() / 2]))) * 16777619u;
    hash = (hash ^ static_cast<unsigned char>(AsciiLower(name.back()))) * 16777619u;
    return hash ^ (hash >> 15);
}

// Each slot holds 1 + the index of the entry whose name hashes to it, 0 when none does.
using SlotTable = std::array<std::uint8_t, kSlotCount>;

constexpr bool FillSlots(std::uint32_t seed, SlotTable& slots) {
    slots = {};
    for (std::size_t i = 0; i < kHeaders.size(); ++i) {
        for (const char* name : {kHeaders[i].longName, kHeaders[i].compactName}) {
            if (name == nullptr)
                continue;
            std::uint8_t& slot = slots[NameHash(name, seed) % kSlotCount];
            if (slot != 0)
                return false;
            slot = static_cast<std::uint8_t>(i + 1);
        }
    }
    return true;
}

constexpr std::uint32_t FindSeed() {
    SlotTable slots{};
    for (std::uint32_t seed = 2166136261u; seed < 2166136261u + 4096; ++seed) {
        if (FillSlots(seed, slots))
            return seed;
    }
    return 0;
}

constexpr std::uint32_t kSeed = FindSeed();
static_assert(kSeed != 0, "no seed gives every SIP header name a slot of its own");

constexpr SlotTable MakeSlots() {
    SlotTable slots{};
    FillSlots(kSeed, slots);
    return slots;
}

constexpr SlotTable kSlots = MakeSlots();

// The table's entry for each line type that has one, so that a line type finds its class at once.
constexpr std::size_t kLineTypeCount = LINE_END_OF_RULES + 1;

constexpr std::array<std::uint8_t, kLineTypeCount> MakeTypeIndex() {
    std::array<std::uint8_t, kLineTypeCount> index{};
    for (std::size_t i = 0; i < kHeaders.size(); ++i)
        if (kHeaders[i].lineType >= 0 && kHeaders[i].lineType < static_cast<int>(kLineTypeCount) &&
            index[kHeaders[i].lineType] == 0)
            index[kHeaders[i].lineType] = static_cast<std::uint8_t>(i + 1);
    return index;
}

constexpr std::array<std::uint8_t, kLineTypeCount> kTypeIndex = MakeTypeIndex();

bool NameIs(std::string_view name, std::string_view longName, const char* compactName) {
    if (siptext::EqualsNoCase(name, longName))
        return true;
    return compactName != nullptr && *compactName != '\0' &&
           siptext::EqualsNoCase(name, compactName);
}

// The names' lengths, so that the line whose name hashes to an entry is compared with it without
// measuring the entry's names first.
struct NameLengths {
    std::uint8_t longName = 0;
    std::uint8_t compactName = 0;
};

constexpr std::array<NameLengths, kHeaders.size()> MakeNameLengths() {
    std::array<NameLengths, kHeaders.size()> lengths{};
    for (std::size_t i = 0; i < kHeaders.size(); ++i) {
        lengths[i].longName =
            static_cast<std::uint8_t>(std::string_view(kHeaders[i].longName).size());
        if (kHeaders[i].compactName != nullptr)
            lengths[i].compactName =
                static_cast<std::uint8_t>(std::string_view(kHeaders[i].compactName).size());
    }
    return lengths;
}

constexpr std::array<NameLengths, kHeaders.size()> kNameLengths = MakeNameLengths();

} // namespace

std::span<const SipHeaderEntry> GetSipHeaderTable() {
    return kHeaders;
}

bool IsSipHeader(std::string_view line, std::string_view longName, const char* compactName) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    return NameIs(siptext::Trim(line.substr(0, colon)), longName, compactName);
}

namespace {

constexpr std::size_t LongestName() {
    std::size_t longest = 0;
    for (const SipHeaderEntry& entry : kHeaders)
        longest = std::max(longest, std::string_view(entry.longName).size());
    return longest;
}

constexpr std::size_t kLongestName = LongestName();

// The name of a header line: the text before its first ':', trimmed. Nearly every line starts
// with its name and the colon right after it, which one short walk finds; a line whose name
// would be longer than any header's is no header whatever its name is.
std::string_view HeaderName(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && at <= kLongestName && line[at] != ':' &&
           !siptext::IsWhiteSpace(line[at]))
        ++at;
    if (at < line.size() && line[at] == ':')
        return line.substr(0, at);
    if (at > kLongestName)
        return {};
    // White space around the name, or no colon within reach.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    return siptext::Trim(line.substr(0, colon));
}

} // namespace

const SipHeaderEntry* FindSipHeader(std::string_view line) {
    const std::string_view name = HeaderName(line);
    if (name.empty())
        return nullptr;
    const std::uint8_t slot = kSlots[NameHash(name, kSeed) % kSlotCount];
    if (slot == 0)
        return nullptr;
    // Names are unique, so the one entry the slot names is the only one that can match.
    const SipHeaderEntry& entry = kHeaders[slot - 1];
    const NameLengths& lengths = kNameLengths[slot - 1];
    const bool known = siptext::EqualsNoCase(name, {entry.longName, lengths.longName}) ||
                       (lengths.compactName > 0 &&
                        siptext::EqualsNoCase(name, {entry.compactName, lengths.compactName}));
    return known ? &entry : nullptr;
}

std::unique_ptr<CSipMessageLine> CreateSipLine(int lineType, std::string_view text) {
    switch (lineType) {
    case LINE_UNKNOWN:
        return std::make_unique<CSipMessageLine>(LINE_KIND_OTHER, LINE_UNKNOWN, text);
    case LINE_DATA:
        return Make<CDataLine>(text);
    case LINE_REQUEST:
        return Make<CRequestHeaderLine>(text);
    case LINE_RESPONSE:
        return Make<CResponseHeaderLine>(text);
    default:
        break;
    }
    if (lineType < 0 || lineType >= static_cast<int>(kLineTypeCount) || kTypeIndex[lineType] == 0)
        return nullptr;
    return kHeaders[kTypeIndex[lineType] - 1].create(text);
}
