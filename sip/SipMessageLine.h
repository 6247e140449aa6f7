#pragma once

#include "sip/ErrorMessages.h"
#include "sip/SipLineArena.h"
#include "sip/SipTypes.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a SIP message: the start line, a header line, an SDP line or the body. Each
// class checks its text against its grammar (Validate) and records what it finds in its own
// problem list; the message decides what to keep. A line is used by one thread at a time.
class CSipMessageLine {
public:
    // Fixed limits that bound the work per line. Text beyond them is refused, never cut.
    static constexpr std::size_t kMaxLineLength = 4096;   // a header line this long is not split
    static constexpr std::size_t kMaxNameLength = 2048;   // names this long are not taken
    static constexpr std::size_t kMaxQuotedLength = 1024; // quoted strings this long are refused
    static constexpr std::size_t kMaxTokenLength = 4095;  // longest unquoted token
    static constexpr std::size_t kMaxUriLength = 1023;    // longest request URI

    CSipMessageLine(int kind, int lineType);
    // Stores a given text; nothing is validated yet.
    CSipMessageLine(int kind, int lineType, std::optional<std::string_view> text);
    virtual ~CSipMessageLine();
    CSipMessageLine(const CSipMessageLine&) = delete;
    CSipMessageLine& operator=(const CSipMessageLine&) = delete;

    // A message's lines come from its arena while it parses them (SipLineArena.h).
    static void* operator new(std::size_t size) { return AllocateSipLine(size); }
    static void operator delete(void* object, std::size_t size) noexcept {
        FreeSipLine(object, size);
    }

    virtual const char* GetClassName() const { return "CSipMessageLine"; }

    void SetText(std::string_view text) { m_text.assign(text); }
    int GetKind() const { return m_kind; }
    int GetType() const { return m_lineType; }
    bool IsKind(int kind) const { return m_kind == kind; }
    bool IsType(int lineType) const { return m_lineType == lineType; }
    bool IsValid() const { return m_valid; }
    bool IsParsed() const { return m_parsed; }
    // The name as written before the ':' (or the SDP letter); empty until parsed.
    const std::string& GetName() const { return m_name; }
    const std::string& GetUrl() const { return m_url; }
    const std::string& GetText() const { return m_text; }
    const std::vector<std::string>& GetValues() const { return m_values; }

    const CErrorMessages& GetErrors() const { return m_errors; }
    std::size_t GetErrorCount() const { return m_errors.GetCount(); }
    const CErrorMessage* GetError(std::ptrdiff_t index) const { return m_errors.GetAt(index); }

    // Validates the line's text, or first makes `text` the line's text. Returns the valid flag.
    bool ParseLine();
    bool ParseLine(std::string_view text);

    // Checks the text by this line's grammar. The base form accepts any "name: value" line.
    virtual bool Validate();
    // Breaks a text longer than 80 characters at white space into CR LF separated pieces and
    // ends it with CR LF (Authorization lines stay whole).
    virtual void FoldLine();

    // The host of `url`, or of the line's URL when none is given, cached in the host field.
    // Without a host: "" when a URL was given, nothing when none was.
    virtual std::optional<std::string> GetHost(std::optional<std::string_view> url = {});
    // The user part, as GetHost; nothing when the URL cannot be split.
    std::optional<std::string> GetUser(std::optional<std::string_view> url = {});
    // The numeric port of the URL, 5060 when there is none or it is no port number.
    int GetPort(std::optional<std::string_view> url = {});

    // Tokenizers. Each works on a "rest" that it shortens as it consumes it.
    static bool IsSeparator(char c);
    static void StripDelimiters(std::string& text);
    static bool SplitSdpLine(std::string_view text, std::string& name, std::string_view& value);
    static bool NextToken(std::string_view& rest, std::string& token);
    static bool NextComment(std::string_view& rest, std::string& comment);
    static bool NextSentProtocol(std::string_view& rest, std::string& protocol);
    static bool NextParameter(std::string_view& rest, std::string& name, std::string& value,
                              std::string_view leadCharacters);
    // Takes the URI after `scheme` and its ':' out of `text`; the URI is returned without the
    // scheme and `text` keeps what stood before and after it.
    static bool ExtractUri(std::string& text, std::string_view scheme, std::string& uri);
    // A SIP URL's user, host and port, as views into `url`; false when neither a host nor a
    // port follows the scheme and user.
    struct UrlParts {
        std::string_view user;
        std::string_view host;
        std::string_view port;
    };
    static bool SplitSipUrl(std::string_view url, UrlParts& parts);
    static bool IsQValue(std::string_view text);

    static uint64_t GetInstancesCreated() { return s_created.load(std::memory_order_relaxed); }
    static uint64_t GetInstancesDestroyed() { return s_destroyed.load(std::memory_order_relaxed); }

protected:
    // Splits "name: value" into the name field and `value`.
    bool SplitHeader(std::string_view text, std::string_view& value);

    // Stores the URL part of `url` (before its parameters) in the URL field; an empty part is
    // error 18.
    bool ParseUrl(std::string_view url);

    // How a header line reports a name that is not its own (error 18).
    enum class NameReport { Value, LineText, Hidden };

    // Steps shared by the header classes: split at ':' (error 19 naming the header, with the
    // compact name too when `reportCompact`), then the name check (error 18). On success
    // `value` is the value; on failure the error is added and the result is false.
    bool TakeHeaderValue(std::string_view& value, const char* longName, const char* compactName,
                         bool reportCompact, NameReport report = NameReport::Value);
    // The extraneous-data check: anything but white space left in `value` is error 17.
    bool CheckNothingLeft(std::string_view value);
    // The two parameter-format errors (23) for a parameter that could not be read.
    void ReportBadParameter(const std::string& name, const std::string& value, const char* where);

    std::string m_text;
    std::string m_name;
    CErrorMessages m_errors;
    std::vector<std::string> m_values;
    std::string m_url;
    std::string m_user;
    std::string m_host;

private:
    // Splits `url` when one is given and not empty, else the line's own URL.
    bool SplitGivenOrOwnUrl(std::optional<std::string_view> url, UrlParts& parts) const;

    int m_kind;
    int m_lineType;
    bool m_valid = true;
    bool m_parsed = false;

    static std::atomic<uint64_t> s_created;
    static std::atomic<uint64_t> s_destroyed;
};
