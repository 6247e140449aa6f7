#pragma once

#include "sip/SipMessageLine.h"

#include <cstdint>

// Header lines whose value names a party or a route: Contact, Refer-To, From, To,
// Referred-By, Route and Record-Route.

// The grammars that several address lines share. Not a line of its own.
class CAddressLine : public CSipMessageLine {
protected:
    using CSipMessageLine::CSipMessageLine;

    // Takes the display name before a '<' (trailing white space removed) and moves `value` to
    // the '<'. Returns the display name, empty when there is none.
    static std::string TakeDisplayName(std::string_view& value);
    // Reads "<uri>" at the start of `value` (which starts with '<'); without the closing '>'
    // the line gets error 18 naming the rest of the value.
    bool TakeBracketedUri(std::string_view& value, std::string& uri);
    // The ',' between entries: true when the value is done or the next entry follows.
    bool NextEntry(std::string_view& value);
    // The start of a route entry: a display name (added to the list when there is one), then
    // the '<' that must follow (error 11 naming `header` otherwise).
    bool TakeRouteStart(std::string_view& value, std::vector<std::string>& displayNames,
                        const char* header);
};

// Referred-By and Route: every entry's display name and URI go to lists.
class CAddressListLine : public CAddressLine {
public:
    const std::vector<std::string>& GetDisplayNames() const { return m_displayNames; }
    // Each entry's URI with its parameters.
    const std::vector<std::string>& GetUris() const { return m_uris; }

protected:
    using CAddressLine::CAddressLine;

    std::vector<std::string> m_displayNames;
    std::vector<std::string> m_uris;
};

// Contact and Refer-To: entries of a display name, a URI (bare or in angle brackets) and the
// q, action and expires parameters; each entry overwrites what it sets.
class CContactEntryLine : public CAddressLine {
public:
    const std::string& GetDisplayName() const { return m_displayName; }
    // The expires parameter in seconds, 0 when absent.
    int GetExpires() const { return m_expires; }

protected:
    using CAddressLine::CAddressLine;
    bool ReadContactEntries(std::string_view value, bool logBadExpires);

    std::string m_displayName;
    int32_t m_expires = 0;
};

class CContactLine : public CContactEntryLine {
public:
    explicit CContactLine(std::optional<std::string_view> text = std::nullopt)
        : CContactEntryLine(LINE_KIND_GENERAL, LINE_CONTACT, text) {}
    const char* GetClassName() const override { return "CContactLine"; }
    bool Validate() override;
};

class CReferToLine : public CContactEntryLine {
public:
    explicit CReferToLine(std::optional<std::string_view> text = std::nullopt)
        : CContactEntryLine(LINE_KIND_REQUEST, LINE_REFER_TO, text) {}
    const char* GetClassName() const override { return "CReferToLine"; }
    bool Validate() override;
};

// The tag of a From or To line that carries none.
inline constexpr const char* kNullTag = "<NULL-TAG>";

// From and To: entries of a display name, a URI and a tag.
class CPartyLine : public CAddressLine {
public:
    bool Validate() override;
    const std::string& GetTag() const { return m_tag; }
    const std::string& GetDisplayName() const { return m_displayName; }

protected:
    CPartyLine(int lineType, std::optional<std::string_view> text)
        : CAddressLine(LINE_KIND_GENERAL, lineType, text) {}

private:
    bool IsTo() const { return IsType(LINE_TO); }
    bool ReadPartyEntries(std::string_view value);

    std::string m_tag = kNullTag;
    std::string m_displayName;
};

class CFromLine : public CPartyLine {
public:
    explicit CFromLine(std::optional<std::string_view> text = std::nullopt)
        : CPartyLine(LINE_FROM, text) {}
    const char* GetClassName() const override { return "CFromLine"; }
};

// The To line reports some faults with other codes than From, and also logs them.
class CToLine : public CPartyLine {
public:
    explicit CToLine(std::optional<std::string_view> text = std::nullopt)
        : CPartyLine(LINE_TO, text) {}
    const char* GetClassName() const override { return "CToLine"; }
};

class CReferredByLine : public CAddressListLine {
public:
    explicit CReferredByLine(std::optional<std::string_view> text = std::nullopt)
        : CAddressListLine(LINE_KIND_REQUEST, LINE_REFERRED_BY, text) {}
    const char* GetClassName() const override { return "CReferredByLine"; }
    bool Validate() override;
};

class CRouteLine : public CAddressListLine {
public:
    explicit CRouteLine(std::optional<std::string_view> text = std::nullopt)
        : CAddressListLine(LINE_KIND_REQUEST, LINE_ROUTE, text) {}
    const char* GetClassName() const override { return "CRouteLine"; }
    bool Validate() override;
};

class CRecordRouteLine : public CAddressLine {
public:
    explicit CRecordRouteLine(std::optional<std::string_view> text = std::nullopt)
        : CAddressLine(LINE_KIND_GENERAL, LINE_RECORD_ROUTE, text) {}
    const char* GetClassName() const override { return "CRecordRouteLine"; }
    bool Validate() override;
    // Given no URL: the maddr when there is one, else the host of the last route's URL.
    std::optional<std::string> GetHost(std::optional<std::string_view> url = {}) override;

    bool IsLooseRouting() const { return m_looseRouting; }
    const std::vector<std::string>& GetDisplayNames() const { return m_displayNames; }
    // Each route's URL without its parameters.
    const std::vector<std::string>& GetUrls() const { return m_urls; }
    const std::string& GetMaddr() const { return m_maddr; }

private:
    bool m_looseRouting = false;
    std::vector<std::string> m_displayNames;
    std::vector<std::string> m_urls;
    std::string m_maddr;
};
