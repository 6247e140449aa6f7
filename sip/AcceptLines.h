#pragma once

#include "sip/SipMessageLine.h"

// Header lines that list what a party accepts or allows: Accept, Accept-Encoding,
// Accept-Language, Allow and Allow-Events.

class CAcceptLine : public CSipMessageLine {
public:
    explicit CAcceptLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_ACCEPT, text) {}
    const char* GetClassName() const override { return "CAcceptLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetMediaRanges() const { return m_mediaRanges; }

private:
    std::vector<std::string> m_mediaRanges;
};

class CAcceptEncodingLine : public CSipMessageLine {
public:
    explicit CAcceptEncodingLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_ACCEPT_ENCODING, text) {}
    const char* GetClassName() const override { return "CAcceptEncodingLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetCodings() const { return m_codings; }

private:
    std::vector<std::string> m_codings;
};

class CAcceptLanguageLine : public CSipMessageLine {
public:
    explicit CAcceptLanguageLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_ACCEPT_LANGUAGE, text) {}
    const char* GetClassName() const override { return "CAcceptLanguageLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetLanguageRanges() const { return m_languageRanges; }

private:
    std::vector<std::string> m_languageRanges;
};

class CAllowLine : public CSipMessageLine {
public:
    explicit CAllowLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_ENTITY, LINE_ALLOW, text) {}
    const char* GetClassName() const override { return "CAllowLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetMethods() const { return m_methods; }

private:
    std::vector<std::string> m_methods;
};

class CAllowEventsLine : public CSipMessageLine {
public:
    explicit CAllowEventsLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_ALLOW_EVENTS, text) {}
    const char* GetClassName() const override { return "CAllowEventsLine"; }
    bool Validate() override;
    const std::vector<std::string>& GetEventPackages() const { return m_eventPackages; }

private:
    std::vector<std::string> m_eventPackages;
};
