#pragma once

#include "sip/SipMessageLine.h"

// Header lines whose value is free text or product information, the lines kept only as name
// and value, and the line that holds a textual message body.

class CSubjectLine : public CSipMessageLine {
public:
    explicit CSubjectLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_SUBJECT, text) {}
    const char* GetClassName() const override { return "CSubjectLine"; }
    bool Validate() override;
    const std::string& GetSubject() const { return m_subject; }

private:
    std::string m_subject;
};

class COrganizationLine : public CSipMessageLine {
public:
    explicit COrganizationLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_ORGANIZATION, text) {}
    const char* GetClassName() const override { return "COrganizationLine"; }
    bool Validate() override;
    const std::string& GetOrganization() const { return m_organization; }

private:
    std::string m_organization;
};

class CServerLine : public CSipMessageLine {
public:
    explicit CServerLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_RESPONSE, LINE_SERVER, text) {}
    const char* GetClassName() const override { return "CServerLine"; }
    bool Validate() override;
    // The first product; its comments are in the values list.
    const std::string& GetServer() const { return m_product; }

private:
    std::string m_product;
};

class CUserAgentLine : public CSipMessageLine {
public:
    explicit CUserAgentLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_USER_AGENT, text) {}
    const char* GetClassName() const override { return "CUserAgentLine"; }
    bool Validate() override;
    // The products, separated by one blank; the comments are in the values list.
    const std::string& GetUserAgent() const { return m_products; }

private:
    std::string m_products;
};

class CWarningLine : public CSipMessageLine {
public:
    explicit CWarningLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_RESPONSE, LINE_WARNING, text) {}
    const char* GetClassName() const override { return "CWarningLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetCodes() const { return m_codes; }
    const std::vector<std::string>& GetAgents() const { return m_agents; }
    // The warning texts, quote characters included.
    const std::vector<std::string>& GetTexts() const { return m_texts; }

private:
    std::vector<std::string> m_codes;
    std::vector<std::string> m_agents;
    std::vector<std::string> m_texts;
};

// The body of a message whose content is text. Always valid.
class CDataLine : public CSipMessageLine {
public:
    explicit CDataLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_DATA, text) {}
    const char* GetClassName() const override { return "CDataLine"; }
    bool Validate() override;
    const std::string& GetBody() const { return m_body; }

private:
    std::string m_body;
};

// Header lines kept only as name and value: valid when they split at their ':'. A given text
// is parsed at once.
class CNameValueLine : public CSipMessageLine {
protected:
    CNameValueLine(int lineType, std::optional<std::string_view> text)
        : CSipMessageLine(LINE_KIND_GENERAL, lineType) {
        if (text)
            ParseLine(*text);
    }
};

class CAlertInfoLine : public CNameValueLine {
public:
    explicit CAlertInfoLine(std::optional<std::string_view> text = std::nullopt)
        : CNameValueLine(LINE_ALERT_INFO, text) {}
    const char* GetClassName() const override { return "CAlertInfoLine"; }
};

class CAuthenticationInfoLine : public CNameValueLine {
public:
    explicit CAuthenticationInfoLine(std::optional<std::string_view> text = std::nullopt)
        : CNameValueLine(LINE_AUTHENTICATION_INFO, text) {}
    const char* GetClassName() const override { return "CAuthenticationInfoLine"; }
};

class CCallInfoLine : public CNameValueLine {
public:
    explicit CCallInfoLine(std::optional<std::string_view> text = std::nullopt)
        : CNameValueLine(LINE_CALL_INFO, text) {}
    const char* GetClassName() const override { return "CCallInfoLine"; }
};

class CContentLanguageLine : public CNameValueLine {
public:
    explicit CContentLanguageLine(std::optional<std::string_view> text = std::nullopt)
        : CNameValueLine(LINE_CONTENT_LANGUAGE, text) {}
    const char* GetClassName() const override { return "CContentLanguageLine"; }
};

class CErrorInfoLine : public CNameValueLine {
public:
    explicit CErrorInfoLine(std::optional<std::string_view> text = std::nullopt)
        : CNameValueLine(LINE_ERROR_INFO, text) {}
    const char* GetClassName() const override { return "CErrorInfoLine"; }
};

class CReplyToLine : public CNameValueLine {
public:
    explicit CReplyToLine(std::optional<std::string_view> text = std::nullopt)
        : CNameValueLine(LINE_REPLY_TO, text) {}
    const char* GetClassName() const override { return "CReplyToLine"; }
};
