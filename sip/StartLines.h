#pragma once

#include "sip/SipMessageLine.h"

// The first line of a SIP message: the request line and the status line.

class CRequestHeaderLine : public CSipMessageLine {
public:
    explicit CRequestHeaderLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_REQUEST, text) {}
    const char* GetClassName() const override { return "CRequestHeaderLine"; }
    bool Validate() override;

    // The request URI without its scheme ("bob@host").
    const std::string& GetRequestUri() const { return m_requestUri; }
    const std::string& GetMethod() const { return m_method; }
    const std::string& GetVersion() const { return m_version; }

private:
    std::string m_requestUri;
    std::string m_method;
    std::string m_version;
};

class CResponseHeaderLine : public CSipMessageLine {
public:
    explicit CResponseHeaderLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_RESPONSE, LINE_RESPONSE, text) {}
    const char* GetClassName() const override { return "CResponseHeaderLine"; }
    bool Validate() override;

    const std::string& GetVersion() const { return m_version; }
    const std::string& GetReasonText() const { return m_reasonText; }
    int GetCode() const { return m_code; }

private:
    std::string m_version;
    std::string m_reasonText;
    int m_code = 0;
};
