#include "sip/SipMessage.h"

#include "core/Log.h"
#include "core/TrafficLog.h"
#include "platform/StrFormat.h"
#include "sip/AddressLines.h"
#include "sip/HeaderRules.h"
#include "sip/NumericLines.h"
#include "sip/SdpLines.h"
#include "sip/SipHeaderTable.h"
#include "sip/SipLineArena.h"
#include "sip/SipMessageLine.h"
#include "sip/SipText.h"
#include "sip/StartLines.h"
#include "sip/TextLines.h"
#include "sip/TokenLines.h"
#include "sip/ViaLine.h"

#include <algorithm>
#include <array>
#include <cstdio>

std::atomic<uint64_t> CSipMessage::s_created{0};
std::atomic<uint64_t> CSipMessage::s_destroyed{0};

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

struct CodeText {
    int code;
    const char* text;
};

// clang-format off
constexpr std::array<CodeText, 66> kReasonPhrases = {{
    {100, "Trying"}, {180, "Ringing"}, {181, "Call Being Forwarded"}, {182, "Queued"},
    {183, "Session Progress"},
    {200, "OK"}, {202, "Accepted"},
    {240, "Success"}, {241, "Contact Information"}, {242, "Contact Established"},
    {243, "Released"},
    {245, "Control Granted"}, {246, "Control Released"}, {247, "Subscription Accepted"},
    {248, "Subscription Released"}, {249, "Duly Noted"}, {250, "Condition Met"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Moved Temporarily"},
    {303, "See Other"}, {305, "Use Proxy"}, {380, "Alternative Service"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"},
    {410, "Gone"}, {411, "Length Required"},
    {413, "Request Entity Too Large"}, {414, "Request URI Too Large"},
    {415, "Unsupported Media Type"},
    {420, "Bad Extension"}, {422, "Session Interval Too Small"}, {423, "Interval Too Brief"},
    {441, "Bad Request"},
    {480, "Temporarily Not Available"}, {481, "Call Leg/Transaction Does Not Exist"},
    {482, "Loop Detected"}, {483, "Too Many Hops"}, {484, "Address Incomplete"},
    {485, "Ambiguous"}, {486, "Busy Here"}, {487, "Request Terminated"},
    {488, "Not Acceptable Here"}, {489, "Bad Event"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "SIP Version Not Supported"},
    {600, "Busy Everywhere"}, {603, "Decline"}, {604, "Does Not Exist Anywhere"},
    {606, "Not Acceptable"},
}};

constexpr std::array<CodeText, 12> kWarningTexts = {{
    {300, "Incompatible Network Protocol"}, {301, "Incompatible Network Address Format"},
    {302, "Incompatible Transport Protocol"}, {303, "Incompatible Bandwidth Units"},
    {304, "Media Type Not Available"}, {305, "Incompatible Media Type"},
    {306, "Attribute Not Understood"}, {307, "Sesion Description Parameter Not Understood"},
    {330, "Multicast Not Available"}, {331, "Unicast Not Available"},
    {370, "Insufficient Bandwidth"}, {399, "Miscellaneous Warning"},
}};
// clang-format on

template <std::size_t N>
const char* FindText(const std::array<CodeText, N>& table, int code, const char* otherwise) {
    for (const CodeText& entry : table) {
        if (entry.code == code)
            return entry.text;
    }
    return otherwise;
}

// The header lines whose error names the compact form as well.
bool ReportsCompactName(int lineType) {
    switch (lineType) {
    case LINE_CALL_ID:
    case LINE_CONTACT:
    case LINE_CONTENT_ENCODING:
    case LINE_CONTENT_LENGTH:
    case LINE_CONTENT_TYPE:
    case LINE_FROM:
    case LINE_TO:
    case LINE_VIA:
        return true;
    default:
        return false;
    }
}

// Takes one physical line off `rest`: the text before the first line break, which may be
// CR LF, a lone CR or a lone LF. `broken` tells whether a break was found.
std::string_view TakePiece(std::string_view& rest, bool& broken) {
    const std::size_t at = siptext::FindLineBreak(rest);
    if (at == std::string_view::npos) {
        broken = false;
        std::string_view piece = rest;
        rest = {};
        return piece;
    }
    broken = true;
    const std::size_t separator =
        rest[at] == '\r' && at + 1 < rest.size() && rest[at + 1] == '\n' ? 2 : 1;
    std::string_view piece = rest.substr(0, at);
    rest.remove_prefix(at + separator);
    return piece;
}

// Whether `rest` starts a folded continuation line: white space that is not a line break.
bool StartsContinuation(std::string_view rest) {
    return !rest.empty() && siptext::IsWhiteSpace(rest.front()) && rest.front() != '\r' &&
           rest.front() != '\n';
}

// Tabs become blanks, in `scratch` when the line is not there yet.
std::string_view ReplaceTabs(std::string_view line, std::string& scratch) {
    if (line.find('\t') == std::string_view::npos)
        return line;
    if (line.data() != scratch.data())
        scratch.assign(line);
    std::replace(scratch.begin(), scratch.end(), '\t', ' ');
    return scratch;
}

// Whether the last word of a line is a SIP version ("... SIP/2.0"), as in a request line.
bool EndsWithVersion(std::string_view line) {
    const std::string_view trimmed = siptext::TrimRight(line);
    const std::size_t blank = trimmed.find_last_of(" \t");
    return blank != std::string_view::npos && trimmed.substr(blank + 1).starts_with("SIP/");
}

} // namespace

// What one run of Parse has learnt so far.
struct CSipMessage::ParseState {
    bool contentLengthRead = false; // a Content-Length other than 0
    bool textBody = false;
    bool inBody = false; // the empty line after the headers of an announced body was read
};

// The fields start as Reset leaves them; the tags name their absence.
CSipMessage::CSipMessage(int method)
    : m_method(method), m_destTag(kNullTag), m_sourceTag(kNullTag) {
    s_created.fetch_add(1, std::memory_order_relaxed);
}

CSipMessage::~CSipMessage() {
    s_destroyed.fetch_add(1, std::memory_order_relaxed);
}

void CSipMessage::Reset() {
    RemoveAll();
    m_errors.RemoveAll();
    m_lineCounter = 0;
    m_valid = false;
    m_sdpSeen = false;
    m_bodyAnnounced = false;
    m_rulesChecked = false;
    m_cseqNumber = 0;
    m_expires = 0;
    m_statusCode = 0;
    m_workText.clear();
    m_body = {};
    m_givenText.clear();
    m_callID.clear();
    m_transactionId.clear();
    m_destDisplayName.clear();
    m_sourceDisplayName.clear();
    m_destUser.clear();
    m_sourceUser.clear();
    m_destUrl.clear();
    m_sourceUrl.clear();
    m_reasonText.clear();
    m_destTag = kNullTag;
    m_sourceTag = kNullTag;
}

bool CSipMessage::ParseText(std::optional<std::string_view> text, int level) {
    m_workText.clear();
    m_body = {};
    m_valid = false;
    RemoveAll();
    m_errors.RemoveAll();

    if (text) {
        m_givenText.assign(*text);
    } else if (m_givenText.empty()) {
        return false;
    }
    m_parseLevel = level;
    if (level <= 1) {
        m_valid = true;
        return m_valid;
    }
    // A header line's object takes some eight times the bytes of its text, a session
    // description's shorter line some sixteen times: the first block of the message's arena is
    // sized from where its headers end, which is where its body starts as well.
    const std::size_t headerEnd = m_givenText.find(kHeaderEnd);
    const std::size_t headerBytes = std::min(headerEnd, m_givenText.size());
    const SipLineArenaScope arena(
        LineArena(9 * headerBytes + 18 * (m_givenText.size() - headerBytes)));
    const bool parsed = Parse();
    m_valid = level <= 3 ? true : CheckRequired();
    if (parsed || m_valid)
        TakeBody(headerEnd);
    return m_valid;
}

void CSipMessage::TakeBody(std::size_t end) {
    if (end != std::string::npos && end + kHeaderEnd.size() < m_givenText.size())
        m_body = std::string_view(m_givenText).substr(end + kHeaderEnd.size());
}

std::string_view CSipMessage::GetNextLine(std::string_view& rest, std::string& scratch) {
    bool broken = false;
    std::string_view line = TakePiece(rest, broken);
    ++m_lineCounter;
    if (!broken)
        return line;
    line = siptext::TrimRight(line);
    if (!StartsContinuation(rest))
        return line;
    scratch.assign(line);
    while (StartsContinuation(rest)) {
        scratch.append(TakePiece(rest, broken));
        ++m_lineCounter;
        if (broken)
            scratch.erase(siptext::TrimRight(scratch).size());
    }
    return scratch;
}

bool CSipMessage::IsSdpLine(std::string_view text) {
    // A letter, then its '=': no letter below is one, so that '=' is the line's first.
    if (text.size() < 2 || text[1] != '=')
        return false;
    constexpr std::string_view kLetters = "vosiuepcbtrzmka";
    return kLetters.find(text[0]) != std::string_view::npos;
}

bool CSipMessage::Parse() {
    m_lineCounter = 0;
    std::string_view rest = m_givenText;
    std::string scratch;
    // A message without a tab (nearly every one) has no line whose tabs need replacing.
    const bool hasTabs = rest.find('\t') != std::string_view::npos;
    const auto withBlanks = [&](std::string_view text) {
        return hasTabs ? ReplaceTabs(text, scratch) : text;
    };
    std::string_view line;
    for (;;) {
        if (rest.empty()) {
            m_errors.AddError(
                7, "Invalid SIP message (SIP message not properly formatted - No CR/LF pairs "
                   "detected)");
            return false;
        }
        line = GetNextLine(rest, scratch);
        if (!line.empty())
            break;
    }
    if (!ParseStartLine(withBlanks(line)))
        m_errors.AddError(8, "Invalid Sip Header Line");
    if (m_parseLevel < 3)
        return true;

    ParseState state;
    while (!rest.empty()) {
        line = withBlanks(GetNextLine(rest, scratch));
        // Once the headers of an announced body have ended, no line is read as a header.
        const SipHeaderEntry* entry = state.inBody ? nullptr : FindSipHeader(line);
        if (entry != nullptr)
            AddHeaderLine(*entry, line, state);
        else
            AddNonHeaderLine(line, rest, state);
    }
    return true;
}

bool CSipMessage::ParseStartLine(std::string_view line) {
    // A status line starts with the version; only then is "sip" in the reason text harmless.
    // Any other line naming a SIP URI or ending in the version is a request, whatever its URI
    // scheme (a tel: URI included).
    const std::string_view trimmed = siptext::TrimLeft(line);
    if (trimmed.starts_with("SIP/"))
        return TakeStartLine(std::make_unique<CResponseHeaderLine>(), line, MESSAGE_KIND_RESPONSE);
    if (line.find("sip") != std::string_view::npos || EndsWithVersion(line))
        return TakeStartLine(std::make_unique<CRequestHeaderLine>(), line, MESSAGE_KIND_REQUEST);
    if (trimmed.starts_with("SIP"))
        return TakeStartLine(std::make_unique<CResponseHeaderLine>(), line, MESSAGE_KIND_RESPONSE);
    m_errors.AddError(10, "Invalid SIP header line (missing SIP version or SIP version not "
                          "properly formatted)");
    return false;
}

bool CSipMessage::TakeStartLine(std::unique_ptr<CSipMessageLine> line, std::string_view text,
                                int kind) {
    if (line->ParseLine(text)) {
        AddTail(std::move(line));
        m_kind = kind;
    } else {
        CopyProblems(*line);
    }
    return true;
}

void CSipMessage::CopyProblems(const CSipMessageLine& line) {
    for (std::size_t i = 0; i < line.GetErrorCount(); ++i) {
        const CErrorMessage* problem = line.GetError(static_cast<std::ptrdiff_t>(i));
        m_errors.Add(problem->GetSeverity(), problem->GetCode(), problem->GetText());
    }
}

CSipMessageLine* CSipMessage::AppendLine(std::unique_ptr<CSipMessageLine> line,
                                         std::optional<std::string_view> text) {
    return InsertLine(std::move(line), text, -1);
}

CSipMessageLine* CSipMessage::InsertLine(std::unique_ptr<CSipMessageLine> line,
                                         std::optional<std::string_view> text,
                                         std::ptrdiff_t index) {
    if (line == nullptr)
        return nullptr;
    if (text)
        line->SetText(*text);
    if (m_parseLevel == 4 && !line->ParseLine()) {
        for (std::size_t i = 0; i < line->GetErrorCount(); ++i) {
            const CErrorMessage* problem = line->GetError(static_cast<std::ptrdiff_t>(i));
            m_errors.Add(problem->GetSeverity(), problem->GetCode(),
                         StrFormat("%s: %s", line->GetName().c_str(), problem->GetText().c_str()));
        }
        return nullptr;
    }
    return index < 0 ? AddTail(std::move(line)) : InsertAt(std::move(line), index);
}

bool CSipMessage::AddLine(std::string_view text) {
    return AppendLine(std::make_unique<CSipMessageLine>(LINE_KIND_OTHER, LINE_UNKNOWN), text) !=
           nullptr;
}

void CSipMessage::AddHeaderLine(const SipHeaderEntry& entry, std::string_view text,
                                ParseState& state) {
    CSipMessageLine* line = AppendLine(entry.create(text));
    if (line == nullptr) {
        if (ReportsCompactName(entry.lineType))
            m_errors.AddError(11, "Line %03d: Invalid '%s' or '%s' Field", m_lineCounter,
                              entry.longName, entry.compactName);
        else
            m_errors.AddError(11, "Line %03d: Invalid '%s' Field", m_lineCounter, entry.longName);
        return;
    }
    ReadHeaderLine(*line, state);
}

void CSipMessage::ReadHeaderLine(CSipMessageLine& line, ParseState& state) {
    const auto parse = [&line] {
        if (!line.IsParsed())
            line.ParseLine();
    };
    switch (line.GetType()) {
    case LINE_ACCEPT:
        if (line.GetText().find("text") != std::string::npos)
            state.textBody = true;
        break;
    case LINE_CALL_ID:
        parse();
        m_callID = static_cast<const CCallIDLine&>(line).GetCallID();
        break;
    case LINE_CONTACT:
        parse();
        KeepExpires(static_cast<const CContactLine&>(line).GetExpires());
        break;
    case LINE_CONTENT_LENGTH:
        parse();
        if (static_cast<const CContentLengthLine&>(line).GetContentLength() != 0) {
            m_bodyAnnounced = true;
            state.contentLengthRead = true;
        }
        break;
    case LINE_CONTENT_TYPE:
        parse();
        if (static_cast<const CContentTypeLine&>(line).GetContentType().find("text") !=
            std::string::npos)
            state.textBody = true;
        break;
    case LINE_CSEQ:
        parse();
        m_cseqNumber = static_cast<const CCSeqLine&>(line).GetNumber();
        break;
    case LINE_EXPIRES:
        parse();
        KeepExpires(static_cast<const CExpiresLine&>(line).GetExpires());
        break;
    case LINE_FROM:
        parse();
        if (line.IsValid())
            SetParty(line, m_kind == MESSAGE_KIND_REQUEST);
        else
            LogTrafficError(TrafficLine::PartyLine, CClock_Time(),
                            "Parser: Error parsing FROM line");
        break;
    case LINE_TO:
        parse();
        if (line.IsValid())
            SetParty(line, m_kind != MESSAGE_KIND_REQUEST);
        else
            LogTrafficError(TrafficLine::PartyLine, CClock_Time(), "Parser: Error parsing TO line");
        break;
    case LINE_VIA: {
        parse();
        const auto& branches = static_cast<const CViaLine&>(line).GetBranches();
        if (branches.empty())
            m_transactionId.clear();
        else
            m_transactionId = branches.front();
        break;
    }
    case LINE_ACME_CALL_ID:
    case LINE_EVENT:
    case LINE_MIN_SE:
    case LINE_RACK:
    case LINE_RECORD_ROUTE:
    case LINE_REQUIRE:
    case LINE_RSEQ:
    case LINE_SESSION_EXPIRES:
    case LINE_SUBJECT:
        parse();
        break;
    default:
        break;
    }
}

void CSipMessage::KeepExpires(int seconds) {
    // An expiry of 0 leaves the one read before.
    if (seconds != 0)
        m_expires = seconds;
}

void CSipMessage::SetParty(const CSipMessageLine& line, bool source) {
    const auto& party = static_cast<const CPartyLine&>(line);
    // GetUser caches into the line; a split of its URL here leaves the party line untouched.
    CSipMessageLine::UrlParts parts;
    if (!CSipMessageLine::SplitSipUrl(party.GetUrl(), parts))
        parts.user = {};
    if (source) {
        m_sourceDisplayName = party.GetDisplayName();
        m_sourceTag = party.GetTag();
        m_sourceUser.assign(parts.user);
        m_sourceUrl = party.GetUrl();
    } else {
        m_destDisplayName = party.GetDisplayName();
        m_destTag = party.GetTag();
        m_destUser.assign(parts.user);
        m_destUrl = party.GetUrl();
    }
}

void CSipMessage::AddNonHeaderLine(std::string_view line, std::string_view& rest,
                                   ParseState& state) {
    if (IsSdpLine(line) && line.front() == 'v') {
        ParseSdp(line, rest);
        return;
    }
    if (line.empty()) {
        if (state.contentLengthRead) {
            state.inBody = true;
        } else if (!rest.empty() && !IsSdpLine(rest)) {
            m_errors.AddInformation(11, "Line %03d: Blank line found in SIP message (ignoring)",
                                    m_lineCounter);
        }
        return;
    }
    if (IsSdpLine(line))
        return;
    // Only a text body announced by its length, after the empty line that ends the headers,
    // becomes the body line: an unknown header line must not swallow the headers after it.
    if (!state.contentLengthRead || !state.textBody || !state.inBody)
        return;
    std::string body(line);
    if (!rest.empty())
        body.append(kCrLf).append(rest);
    rest = {};
    AppendLine(std::make_unique<CDataLine>(), body);
}

void CSipMessage::ParseSdp(std::string_view firstLine, std::string_view& rest) {
    // A session description is read whether or not a Content-Length line announced it: over
    // UDP the header is optional, and the media of the call depend on these lines.
    auto version = std::make_unique<CSDPVersionLine>();
    if (version->ParseLine(firstLine))
        AddTail(std::move(version));
    else
        CopyProblems(*version);

    bool inMedia = false;
    std::string scratch;
    while (!rest.empty()) {
        const std::string_view before = rest;
        const int counterBefore = m_lineCounter;
        const std::string_view line = GetNextLine(rest, scratch);
        if (line.empty() || !IsSdpLine(line)) {
            // The header loop reads this line again.
            rest = before;
            m_lineCounter = counterBefore;
            break;
        }
        const char letter = line.front();
        std::unique_ptr<CSipMessageLine> sdpLine;
        if (letter == 'v') {
            m_errors.AddWarning(28, "Unknown SDP Field Type (%c) Found, Treating Generically",
                                letter);
            sdpLine = std::make_unique<CSDPLine>(LINE_SDP_UNDEFINED);
        } else {
            if (letter == 'm')
                inMedia = true;
            sdpLine = CreateSdpLine(letter, inMedia);
        }
        if (sdpLine->ParseLine(line))
            AddTail(std::move(sdpLine));
        else
            CopyProblems(*sdpLine);
    }
    m_sdpSeen = true;
}

const std::string& CSipMessage::Format(int statusCode, const char* replacementTo) {
    m_formattedText = StrFormat("%s%c%s %d %s%s", "SIP", '/', "2.0", statusCode,
                                GetReasonPhrase(statusCode), "\r\n");
    const bool replaceTo = replacementTo != nullptr && *replacementTo != '\0';
    int position = 0;
    for (;;) {
        const int lineType = NextCopiedLineType(position, m_method);
        if (lineType == LINE_END_OF_RULES || position == 0)
            break;
        for (const auto& line : Lines()) {
            if (!line->IsType(lineType) || lineType == LINE_CONTENT_LENGTH)
                continue;
            if (lineType == LINE_TO && replaceTo)
                m_formattedText.append(replacementTo);
            else
                m_formattedText.append(line->GetText());
            m_formattedText.append(kCrLf);
        }
    }
    m_formattedText.append("Server: Vantora").append(kCrLf);
    return m_formattedText;
}

bool CSipMessage::BuildText() {
    m_workText.clear();
    // A message that was not taken apart is its own text, unchanged.
    if (GetCount() <= 1 && !m_givenText.empty()) {
        m_workText = m_givenText;
        return true;
    }
    bool sdpWritten = false;
    for (const auto& line : Lines()) {
        if ((line->IsKind(LINE_KIND_SDP) && !sdpWritten) || line->IsType(LINE_DATA))
            m_workText.append(kCrLf);
        if (line->IsKind(LINE_KIND_SDP))
            sdpWritten = true;
        m_workText.append(line->GetText()).append(kCrLf);
    }
    if (sdpWritten || m_workText.empty())
        return !m_workText.empty();
    m_workText.append(kCrLf);
    return true;
}

const std::string& CSipMessage::GetText() {
    if (m_parseLevel >= 3 && BuildText())
        return m_workText;
    return m_givenText;
}

bool CSipMessage::WriteToFile(const std::string& path) {
    const std::string& text = GetText();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool CSipMessage::CheckRequired() {
    bool result = true;
    const int statusCode = GetResponseCode();
    int position = 0;
    for (;;) {
        const int lineType = NextRequiredLineType(position, m_method, m_kind, statusCode);
        if (lineType == LINE_END_OF_RULES || position == 0)
            break;
        if (FindLine(lineType) == nullptr && (lineType != LINE_CONTENT_LENGTH || HasBody())) {
            m_errors.AddError(14, "'%s' field required in '%s' message", GetLineTypeName(lineType),
                              GetMethodName());
            result = false;
        }
    }
    return result;
}

bool CSipMessage::CheckRules() {
    if (m_rulesChecked)
        return m_valid;
    bool result = true;
    const int statusCode = GetResponseCode();
    const char* method = GetMethodName();
    for (const auto& line : Lines()) {
        if (!line->IsParsed()) {
            if (!line->ParseLine())
                result = false;
        } else if (!line->IsValid()) {
            result = false;
        }
        if (m_parseLevel <= 3 || line->IsType(LINE_REQUEST) || line->IsType(LINE_RESPONSE) ||
            line->IsKind(LINE_KIND_SDP))
            continue;
        const char* name = line->GetName().c_str();
        switch (LookupRule(m_method, line->GetType(), m_kind, statusCode)) {
        case RULE_NO_ROW:
            m_errors.AddWarning(6, "Rule not found for '%s' field in '%s' method", name, method);
            break;
        case RULE_NOT_APPLICABLE:
            m_errors.AddWarning(13, "'%s' field not applicable in '%s' method", name, method);
            break;
        case RULE_REQUESTS_ONLY:
            if (m_kind != MESSAGE_KIND_REQUEST)
                m_errors.AddWarning(13, "'%s' field not applicable in '%s' response", name, method);
            break;
        case RULE_RESPONSES_ONLY:
            if (m_kind != MESSAGE_KIND_RESPONSE)
                m_errors.AddWarning(13, "'%s' field not applicable in '%s' request", name, method);
            break;
        case RULE_UNDOCUMENTED:
            m_errors.AddInformation(
                2, "'%s' field not documented in '%s' method (treating as optional)", name, method);
            break;
        case RULE_UNDEFINED:
            m_errors.AddWarning(2, "Rule value for '%s' field undefined in '%s' request", name,
                                method);
            break;
        default:
            break;
        }
    }
    if (result && m_errors.CountBySeverity(SEVERITY_ERROR) > 0)
        result = false;
    m_rulesChecked = true;
    return result;
}

int CSipMessage::GetResponseCode() const {
    if (m_kind != MESSAGE_KIND_RESPONSE)
        return 0;
    if (m_statusCode == 0) {
        if (const CSipMessageLine* line = FindLine(LINE_RESPONSE))
            m_statusCode = static_cast<const CResponseHeaderLine*>(line)->GetCode();
    }
    return m_statusCode;
}

const char* CSipMessage::GetResponseText() const {
    if (m_kind != MESSAGE_KIND_RESPONSE)
        return nullptr;
    if (m_reasonText.empty()) {
        const CSipMessageLine* line = FindLine(LINE_RESPONSE);
        if (line == nullptr)
            return nullptr;
        m_reasonText = static_cast<const CResponseHeaderLine*>(line)->GetReasonText();
    }
    return m_reasonText.c_str();
}

const std::string& CSipMessage::GetTransactionId() {
    if (m_transactionId.empty())
        m_transactionId = StrFormat("%s:%s:%d", m_callID.c_str(), GetMethodName(), m_cseqNumber);
    return m_transactionId;
}

const char* CSipMessage::GetMethodName() const {
    return GetMethodName(m_method);
}

const char* CSipMessage::GetMethodName(int method) {
    if (method == METHOD_UNKNOWN)
        return "Unknown";
    return GetSipMethodName(method);
}

const char* CSipMessage::GetTypeName() const {
    return GetTypeName(m_kind);
}

const char* CSipMessage::GetTypeName(int kind) {
    switch (kind) {
    case MESSAGE_KIND_UNKNOWN:
        return "Unknown";
    case MESSAGE_KIND_REQUEST:
        return "Request";
    case MESSAGE_KIND_RESPONSE:
        return "Response";
    case MESSAGE_KIND_UNDEFINED:
        return "Undefined";
    default:
        return "";
    }
}

const char* CSipMessage::GetReasonPhrase(int statusCode) {
    return FindText(kReasonPhrases, statusCode, "Undefined Response Code Text");
}

const char* CSipMessage::GetWarningText(int warningCode) {
    return FindText(kWarningTexts, warningCode, "Undefined Warning Code Text");
}
