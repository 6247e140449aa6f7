#include "sip/SipMessageLine.h"

#include "core/Log.h"
#include "sip/SipText.h"

using siptext::IsWhiteSpace;
using siptext::Trim;
using siptext::TrimLeft;
using siptext::TrimRight;

std::atomic<uint64_t> CSipMessageLine::s_created{0};
std::atomic<uint64_t> CSipMessageLine::s_destroyed{0};

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Drops the first `count` characters of `rest`.
void Consume(std::string_view& rest, std::size_t count) {
    rest.remove_prefix(count < rest.size() ? count : rest.size());
}

// A quoted string at the start of `rest` (which starts with '"'): the string with its quotes
// (the closing one when present). The rest continues after it.
std::string TakeQuoted(std::string_view& rest) {
    const std::size_t close = rest.find('"', 1);
    const std::size_t length = close == std::string_view::npos ? rest.size() : close + 1;
    std::string quoted(rest.substr(0, length));
    Consume(rest, length);
    return quoted;
}

// The length of the quoted string that starts `rest`, closing quote included when present.
std::size_t QuotedLength(std::string_view rest) {
    const std::size_t close = rest.find('"', 1);
    return close == std::string_view::npos ? rest.size() : close + 1;
}

// The first ';' or ',' of `text`; find_first_of would ask memchr once for every character.
std::size_t FindParameterEnd(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ';' || text[i] == ',')
            return i;
    }
    return std::string_view::npos;
}

std::size_t FindSeparator(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (CSipMessageLine::IsSeparator(text[i]))
            return i;
    }
    return std::string_view::npos;
}

} // namespace

CSipMessageLine::CSipMessageLine(int kind, int lineType) : m_kind(kind), m_lineType(lineType) {
    s_created.fetch_add(1, std::memory_order_relaxed);
}

CSipMessageLine::CSipMessageLine(int kind, int lineType, std::optional<std::string_view> text)
    : CSipMessageLine(kind, lineType) {
    if (text)
        SetText(*text);
}

CSipMessageLine::~CSipMessageLine() {
    s_destroyed.fetch_add(1, std::memory_order_relaxed);
}

bool CSipMessageLine::ParseLine() {
    m_name.clear();
    m_valid = false;
    if (!m_text.empty()) {
        m_errors.RemoveAll();
        m_text.erase(0, m_text.size() - TrimLeft(m_text).size());
        m_valid = Validate();
    }
    m_parsed = true;
    return m_valid;
}

bool CSipMessageLine::ParseLine(std::string_view text) {
    SetText(text);
    return ParseLine();
}

bool CSipMessageLine::Validate() {
    std::string_view value;
    if (SplitHeader(m_text, value))
        return true;
    m_errors.AddError(19, "Missing Field Data (%s)", m_text.c_str());
    return false;
}

void CSipMessageLine::FoldLine() {
    if (m_lineType != LINE_AUTHORIZATION && m_text.size() > 80) {
        std::string folded;
        std::string_view rest = m_text;
        while (rest.size() >= 81) {
            std::size_t cut = std::string_view::npos;
            for (std::size_t i = 79; i >= 1; --i) {
                if (IsWhiteSpace(rest[i])) {
                    cut = i;
                    break;
                }
            }
            if (cut == std::string_view::npos) {
                for (std::size_t i = 80; i < rest.size(); ++i) {
                    if (IsWhiteSpace(rest[i])) {
                        cut = i;
                        break;
                    }
                }
            }
            if (cut == std::string_view::npos) {
                folded.append(rest).append(kLineEnd);
                rest = {};
                break;
            }
            folded.append(rest.substr(0, cut)).append(kLineEnd);
            rest.remove_prefix(cut);
        }
        folded.append(rest);
        m_text = std::move(folded);
    }
    if (!m_text.ends_with(kLineEnd))
        m_text.append(kLineEnd);
}

bool CSipMessageLine::SplitGivenOrOwnUrl(std::optional<std::string_view> url,
                                         UrlParts& parts) const {
    if (url && !url->empty())
        return SplitSipUrl(*url, parts);
    if (!m_url.empty())
        return SplitSipUrl(m_url, parts);
    return false;
}

std::optional<std::string> CSipMessageLine::GetHost(std::optional<std::string_view> url) {
    UrlParts parts;
    if (SplitGivenOrOwnUrl(url, parts)) {
        m_host.assign(parts.host);
        return m_host;
    }
    if (url)
        return std::string();
    return std::nullopt;
}

std::optional<std::string> CSipMessageLine::GetUser(std::optional<std::string_view> url) {
    UrlParts parts;
    if (!SplitGivenOrOwnUrl(url, parts))
        return std::nullopt;
    m_user.assign(parts.user);
    return m_user;
}

int CSipMessageLine::GetPort(std::optional<std::string_view> url) {
    constexpr int kDefaultPort = 5060;
    UrlParts parts;
    if (!SplitGivenOrOwnUrl(url, parts) || parts.port.empty() || !siptext::IsNumber(parts.port) ||
        !siptext::HasLeadingNumber(parts.port))
        return kDefaultPort;
    const int32_t value = siptext::ReadLeadingNumber(parts.port);
    // Only a number that can be a port is one; anything larger names no address.
    return value <= 65535 ? value : kDefaultPort;
}

bool CSipMessageLine::IsSeparator(char c) {
    switch (c) {
    case ' ':
    case '(':
    case ')':
    case ',':
    case ';':
    case '<':
    case '=':
    case '>':
        return true;
    default:
        return false;
    }
}

void CSipMessageLine::StripDelimiters(std::string& text) {
    std::erase_if(text, [](char c) { return c == '<' || c == '>' || c == ';' || c == ','; });
}

bool CSipMessageLine::SplitHeader(std::string_view text, std::string_view& value) {
    m_name.clear();
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || text.size() >= kMaxLineLength)
        return false;
    if (colon >= 1 && colon < kMaxNameLength)
        m_name.assign(TrimRight(text.substr(0, colon)));
    value = Trim(text.substr(colon + 1));
    return true;
}

bool CSipMessageLine::SplitSdpLine(std::string_view text, std::string& name,
                                   std::string_view& value) {
    name.clear();
    // The first '=' stands second: after a name of one character that is no '='.
    if (text.size() < 3 || text[1] != '=' || text[0] == '=' || IsWhiteSpace(text[2]))
        return false;
    name.assign(text.substr(0, 1));
    value = text.substr(2);
    return true;
}

bool CSipMessageLine::NextToken(std::string_view& rest, std::string& token) {
    token.clear();
    if (rest.empty())
        return false;
    if (IsSeparator(rest.front()))
        rest.remove_prefix(1);
    rest = TrimLeft(rest);
    if (!rest.empty() && rest.front() == '"') {
        if (QuotedLength(rest) >= kMaxQuotedLength)
            return false;
        token = TakeQuoted(rest);
        return true;
    }
    const std::size_t end = FindSeparator(rest);
    const std::size_t length = end == std::string_view::npos ? rest.size() : end;
    if (length > kMaxTokenLength)
        return false;
    // The token ends at its first separator, and every delimiter is one: none is left to strip.
    token.assign(rest.substr(0, length));
    Consume(rest, length);
    return !token.empty();
}

bool CSipMessageLine::NextComment(std::string_view& rest, std::string& comment) {
    comment.clear();
    if (rest.empty())
        return false;
    std::string_view work = TrimLeft(rest);
    rest = work;
    if (work.empty() || work.front() != '(')
        return false;
    int depth = 1;
    std::size_t taken = 0;
    while (depth > 0 && taken < work.size()) {
        ++taken;
        if (taken < work.size()) {
            if (work[taken] == '(')
                ++depth;
            else if (work[taken] == ')')
                --depth;
        }
    }
    if (taken >= work.size() || work[taken] != ')') {
        rest = work.substr(taken < work.size() ? taken : work.size());
        return false;
    }
    comment.assign(work.substr(0, taken + 1));
    rest = work.substr(taken + 1);
    return true;
}

bool CSipMessageLine::NextSentProtocol(std::string_view& rest, std::string& protocol) {
    protocol.clear();
    if (rest.empty())
        return false;
    rest = TrimLeft(rest);
    // White space inside the protocol is dropped; the runs between it are copied whole.
    int slashes = 0;
    bool afterSlash = false;
    std::size_t run = 0;
    std::size_t i = 0;
    for (; i < rest.size(); ++i) {
        const char c = rest[i];
        if (!IsWhiteSpace(c)) {
            afterSlash = false;
            if (c == '/') {
                ++slashes;
                afterSlash = slashes <= 2;
            }
            continue;
        }
        protocol.append(rest.substr(run, i - run));
        run = i + 1;
        if (slashes == 2 && !afterSlash) {
            rest.remove_prefix(i);
            return true;
        }
    }
    protocol.append(rest.substr(run));
    rest.remove_prefix(i);
    return slashes == 2;
}

bool CSipMessageLine::NextParameter(std::string_view& rest, std::string& name, std::string& value,
                                    std::string_view leadCharacters) {
    name.clear();
    value.clear();
    rest = TrimLeft(rest);
    if (!rest.empty() && leadCharacters.find(rest.front()) != std::string_view::npos) {
        rest.remove_prefix(1);
    } else if (rest.empty() || IsSeparator(rest.front()) ||
               rest.find('=') == std::string_view::npos) {
        return false;
    }
    // A '=' belongs to this parameter only when no ';' or ',' comes first: "rport;branch=x"
    // is the parameter rport without a value, followed by branch.
    const std::size_t equals = rest.find('=');
    const std::size_t end = FindParameterEnd(rest);
    if (equals != std::string_view::npos && (end == std::string_view::npos || equals < end)) {
        name.assign(Trim(rest.substr(0, equals)));
        rest.remove_prefix(equals + 1);
    }
    rest = TrimLeft(rest);
    if (rest.empty())
        return false;
    if (rest.front() == '"') {
        value = TakeQuoted(rest);
        return true;
    }
    const std::size_t stop = FindSeparator(rest);
    const std::size_t length = stop == std::string_view::npos ? rest.size() : stop;
    value.assign(rest.substr(0, length));
    rest.remove_prefix(length);
    if (name.empty() && !value.empty())
        name = value;
    return !name.empty();
}

bool CSipMessageLine::ExtractUri(std::string& text, std::string_view scheme, std::string& uri) {
    uri.clear();
    const std::string_view trimmed = TrimLeft(text);
    const std::size_t at = trimmed.find(scheme);
    if (scheme.empty() || at == std::string_view::npos)
        return false;
    const std::size_t colon = trimmed.find(':', at + scheme.size());
    if (colon == std::string_view::npos)
        return false;
    const std::string_view afterColon = TrimLeft(trimmed.substr(colon + 1));
    const std::size_t end = FindSeparator(afterColon);
    const std::size_t length = end == std::string_view::npos ? afterColon.size() : end;
    if (length == 0 || length > kMaxUriLength)
        return false;
    uri.assign(afterColon.substr(0, length));
    std::string remainder(TrimLeft(trimmed.substr(0, at)));
    remainder.append(afterColon.substr(length));
    text = std::move(remainder);
    StripDelimiters(uri);
    return true;
}

bool CSipMessageLine::SplitSipUrl(std::string_view url, UrlParts& parts) {
    parts = {};
    std::string_view rest = Trim(url);
    if (rest.empty())
        return false;
    if (const std::size_t sip = rest.find("sip:"); sip != std::string_view::npos)
        rest.remove_prefix(sip + 4);
    else if (const std::size_t sips = rest.find("sips:"); sips != std::string_view::npos)
        rest.remove_prefix(sips + 5);
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        parts.user = rest.substr(0, at);
        rest.remove_prefix(at + 1);
    }
    // An IPv6 reference keeps its colons inside the brackets.
    std::size_t colon = std::string_view::npos;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close != std::string_view::npos)
            colon = rest.find(':', close);
    } else {
        colon = rest.find(':');
    }
    if (colon != std::string_view::npos) {
        parts.host = rest.substr(0, colon);
        rest.remove_prefix(colon + 1);
        if (!rest.empty()) {
            parts.port = rest.substr(0, rest.find(';'));
            return true;
        }
    } else {
        parts.host = rest;
    }
    return !parts.host.empty();
}

bool CSipMessageLine::IsQValue(std::string_view text) {
    double value = 0.0;
    bool seenDot = false;
    double scale = 1.0;
    for (char c : text) {
        if (c == '.') {
            seenDot = true;
            continue;
        }
        if (!siptext::IsDigit(c))
            return false;
        if (seenDot) {
            scale /= 10.0;
            value += (c - '0') * scale;
        } else {
            value = value * 10.0 + (c - '0');
            if (value > 1.0)
                return false;
        }
    }
    return value >= 0.0 && value <= 1.0;
}

bool CSipMessageLine::ParseUrl(std::string_view url) {
    m_url.clear();
    std::size_t end = url.find(';');
    if (end == std::string_view::npos)
        end = url.find('?');
    const std::string_view part = url.substr(0, end);
    if (!part.empty()) {
        m_url.assign(part);
        return true;
    }
    const std::string partText(part);
    const std::string whole(url);
    m_errors.AddError(18, "Invalid URL format (%s) in %s field", partText.c_str(), m_name.c_str());
    LogDebug("URL Parser: Invalid URL format (%s) in %s field (lpszURL = %s)", partText.c_str(),
             m_name.c_str(), whole.c_str());
    return false;
}

bool CSipMessageLine::TakeHeaderValue(std::string_view& value, const char* longName,
                                      const char* compactName, bool reportCompact,
                                      NameReport report) {
    if (!SplitHeader(m_text, value)) {
        if (reportCompact && compactName != nullptr)
            m_errors.AddError(19, "Missing Field Data (%s | %s)", longName, compactName);
        else
            m_errors.AddError(19, "Missing Field Data (%s)", longName);
        return false;
    }
    const bool known = siptext::EqualsNoCase(m_name, longName) ||
                       (compactName != nullptr && siptext::EqualsNoCase(m_name, compactName));
    if (known)
        return true;
    std::string shown;
    switch (report) {
    case NameReport::Value:
        shown.assign(value);
        break;
    case NameReport::LineText:
        shown = m_text;
        break;
    case NameReport::Hidden:
        shown = m_name;
        break;
    }
    m_errors.AddError(18, "Invalid (or unknown) Field Data (%s)", shown.c_str());
    return false;
}

bool CSipMessageLine::CheckNothingLeft(std::string_view value) {
    value = TrimLeft(value);
    if (value.empty())
        return true;
    const std::string left(value);
    m_errors.AddError(17, "Illegal extraneous data '%s' detected in '%s' field", left.c_str(),
                      m_name.c_str());
    return false;
}

void CSipMessageLine::ReportBadParameter(const std::string& name, const std::string& value,
                                         const char* where) {
    const char* problem = nullptr;
    if (name.empty() && !value.empty())
        problem = "token";
    else if (!name.empty() && value.empty())
        problem = "value";
    if (problem == nullptr)
        return;
    if (where == nullptr)
        m_errors.AddError(23, "Bad parameter format, missing %s (%s=%s) in request header", problem,
                          name.c_str(), value.c_str());
    else
        m_errors.AddError(23, "Bad parameter format, missing %s (%s=%s) in '%s' field", problem,
                          name.c_str(), value.c_str(), where);
}
