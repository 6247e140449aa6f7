#pragma once

#include "sip/SipMessageLine.h"

// Header lines whose value is one token or a list of tokens, and the Call-ID lines.

class CCallIDLine : public CSipMessageLine {
public:
    // The message parser builds Call-ID lines with type 11; CAcmeCallIDLine passes 4.
    explicit CCallIDLine(std::optional<std::string_view> text = std::nullopt,
                         int lineType = LINE_CALL_ID)
        : CSipMessageLine(LINE_KIND_GENERAL, lineType, text) {}
    const char* GetClassName() const override { return "CCallIDLine"; }
    bool Validate() override;
    const std::string& GetCallID() const { return m_callID; }

protected:
    std::string m_callID;
};

class CAcmeCallIDLine : public CCallIDLine {
public:
    explicit CAcmeCallIDLine(std::optional<std::string_view> text = std::nullopt)
        : CCallIDLine(text, LINE_ACME_CALL_ID) {}
    const char* GetClassName() const override { return "CAcmeCallIDLine"; }
    bool Validate() override;
};

class CContentDispositionLine : public CSipMessageLine {
public:
    explicit CContentDispositionLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_ENTITY, LINE_CONTENT_DISPOSITION, text) {}
    const char* GetClassName() const override { return "CContentDispositionLine"; }
    bool Validate() override;
    const std::string& GetDispositionType() const { return m_dispositionType; }

private:
    std::string m_dispositionType;
};

class CContentEncodingLine : public CSipMessageLine {
public:
    explicit CContentEncodingLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_ENTITY, LINE_CONTENT_ENCODING, text) {}
    const char* GetClassName() const override { return "CContentEncodingLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetCodings() const { return m_codings; }

private:
    std::vector<std::string> m_codings;
};

class CContentFunctionLine : public CSipMessageLine {
public:
    explicit CContentFunctionLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_ENTITY, LINE_CONTENT_FUNCTION, text) {}
    const char* GetClassName() const override { return "CContentFunctionLine"; }
    bool Validate() override;
    const std::string& GetFunction() const { return m_function; }

private:
    std::string m_function;
};

class CContentTypeLine : public CSipMessageLine {
public:
    explicit CContentTypeLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_ENTITY, LINE_CONTENT_TYPE, text) {}
    const char* GetClassName() const override { return "CContentTypeLine"; }
    bool Validate() override;
    // The media type ("application/sdp"); empty before a successful validation.
    const std::string& GetContentType() const { return m_mediaType; }

private:
    std::string m_mediaType;
};

class CEncryptionLine : public CSipMessageLine {
public:
    explicit CEncryptionLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_ENCRYPTION, text) {}
    const char* GetClassName() const override { return "CEncryptionLine"; }
    bool Validate() override;
    const std::string& GetScheme() const { return m_scheme; }

private:
    std::string m_scheme;
};

class CEventLine : public CSipMessageLine {
public:
    explicit CEventLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_EVENT, text) {}
    const char* GetClassName() const override { return "CEventLine"; }
    bool Validate() override;
    const std::string& GetEventType() const { return m_eventType; }

private:
    std::string m_eventType;
};

class CHideLine : public CSipMessageLine {
public:
    explicit CHideLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_HIDE, text) {}
    const char* GetClassName() const override { return "CHideLine"; }
    bool Validate() override;
    const std::string& GetHideValue() const { return m_hideValue; }

private:
    std::string m_hideValue;
};

class CInReplyToLine : public CSipMessageLine {
public:
    explicit CInReplyToLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_OTHER, LINE_IN_REPLY_TO, text) {}
    const char* GetClassName() const override { return "CInReplyToLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetCallIds() const { return m_callIds; }

private:
    std::vector<std::string> m_callIds;
};

class CPriorityLine : public CSipMessageLine {
public:
    explicit CPriorityLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_PRIORITY, text) {}
    const char* GetClassName() const override { return "CPriorityLine"; }
    bool Validate() override;
    const std::string& GetPriority() const { return m_priority; }

private:
    std::string m_priority;
};

class CProxyRequireLine : public CSipMessageLine {
public:
    explicit CProxyRequireLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_PROXY_REQUIRE, text) {}
    const char* GetClassName() const override { return "CProxyRequireLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetOptionTags() const { return m_optionTags; }

private:
    std::vector<std::string> m_optionTags;
};

class CRequireLine : public CSipMessageLine {
public:
    explicit CRequireLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_REQUIRE, text) {}
    const char* GetClassName() const override { return "CRequireLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetOptionTags() const { return m_optionTags; }
    // The option tag at a zero-based index, or null past the end.
    const std::string* GetOptionTag(std::size_t index) const;

private:
    std::vector<std::string> m_optionTags;
};

class CResponseKeyLine : public CSipMessageLine {
public:
    explicit CResponseKeyLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_RESPONSE_KEY, text) {}
    const char* GetClassName() const override { return "CResponseKeyLine"; }
    bool Validate() override;
    const std::string& GetKeyScheme() const { return m_keyScheme; }

private:
    std::string m_keyScheme;
};

class CSupportedLine : public CSipMessageLine {
public:
    explicit CSupportedLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_SUPPORTED, text) {}
    const char* GetClassName() const override { return "CSupportedLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetOptionTags() const { return m_optionTags; }
    // The option tag at a zero-based index, or null past the end.
    const std::string* GetOptionTag(std::size_t index) const;

private:
    std::vector<std::string> m_optionTags;
};

class CUnsupportedLine : public CSipMessageLine {
public:
    explicit CUnsupportedLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_RESPONSE, LINE_UNSUPPORTED, text) {}
    const char* GetClassName() const override { return "CUnsupportedLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetOptionTags() const { return m_optionTags; }

private:
    std::vector<std::string> m_optionTags;
};
