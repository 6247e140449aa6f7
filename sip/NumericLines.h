#pragma once

#include "sip/SipMessageLine.h"

#include <cstdint>

// Header lines whose value is a number, a short sequence of numbers and words, or a time.
// Numbers are 0 until a valid value is read; values that do not fit 31 bits are refused where
// the number counts something and held at the limit where it is a duration.

class CContentLengthLine : public CSipMessageLine {
public:
    explicit CContentLengthLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_ENTITY, LINE_CONTENT_LENGTH, text) {}
    const char* GetClassName() const override { return "CContentLengthLine"; }
    bool Validate() override;
    int GetContentLength() const { return m_length; }

private:
    int32_t m_length = 0;
};

class CCSeqLine : public CSipMessageLine {
public:
    explicit CCSeqLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_CSEQ, text) {}
    const char* GetClassName() const override { return "CCSeqLine"; }
    bool Validate() override;
    int GetNumber() const { return m_number; }
    const std::string& GetMethod() const { return m_method; }

private:
    int32_t m_number = 0;
    std::string m_method;
};

class CDateLine : public CSipMessageLine {
public:
    explicit CDateLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_DATE, text) {}
    const char* GetClassName() const override { return "CDateLine"; }
    bool Validate() override;
    const std::string& GetDate() const { return m_date; }

private:
    std::string m_date;
};

class CExpiresLine : public CSipMessageLine {
public:
    explicit CExpiresLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_ENTITY, LINE_EXPIRES, text) {}
    const char* GetClassName() const override { return "CExpiresLine"; }
    bool Validate() override;
    int GetExpires() const { return m_seconds; }

private:
    int32_t m_seconds = 0;
};

class CMaxForwardsLine : public CSipMessageLine {
public:
    explicit CMaxForwardsLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_MAX_FORWARDS, text) {}
    const char* GetClassName() const override { return "CMaxForwardsLine"; }
    bool Validate() override;
    int GetHops() const { return m_hops; }

private:
    int32_t m_hops = 0;
};

class CMIMEVersionLine : public CSipMessageLine {
public:
    explicit CMIMEVersionLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_OTHER, LINE_MIME_VERSION, text) {}
    const char* GetClassName() const override { return "CMIMEVersionLine"; }
    bool Validate() override;
    const std::string& GetVersion() const { return m_version; }

private:
    std::string m_version;
};

class CMinExpiresLine : public CSipMessageLine {
public:
    explicit CMinExpiresLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_MIN_EXPIRES, text) {}
    const char* GetClassName() const override { return "CMinExpiresLine"; }
    bool Validate() override;
    int GetSeconds() const { return m_seconds; }

private:
    int32_t m_seconds = 0;
};

class CMinSELine : public CSipMessageLine {
public:
    explicit CMinSELine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_MIN_SE, text) {}
    const char* GetClassName() const override { return "CMinSELine"; }
    bool Validate() override;
    int GetSeconds() const { return m_seconds; }

private:
    int32_t m_seconds = 0;
};

class CRAckLine : public CSipMessageLine {
public:
    explicit CRAckLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_RACK, text) {}
    const char* GetClassName() const override { return "CRAckLine"; }
    bool Validate() override;
    int GetResponseNumber() const { return m_responseNumber; }
    int GetCSeqNumber() const { return m_cseqNumber; }
    const std::string& GetMethod() const { return m_method; }

private:
    int32_t m_responseNumber = 0;
    int32_t m_cseqNumber = 0;
    std::string m_method;
};

class CRetryAfterLine : public CSipMessageLine {
public:
    explicit CRetryAfterLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_RESPONSE, LINE_RETRY_AFTER, text) {}
    const char* GetClassName() const override { return "CRetryAfterLine"; }
    bool Validate() override;
    const std::string& GetDelay() const { return m_delay; }

private:
    std::string m_delay;
};

class CRSeqLine : public CSipMessageLine {
public:
    explicit CRSeqLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_RSEQ, text) {}
    const char* GetClassName() const override { return "CRSeqLine"; }
    bool Validate() override;
    int GetResponseNumber() const { return m_responseNumber; }

private:
    int32_t m_responseNumber = 0;
};

class CSessionExpiresLine : public CSipMessageLine {
public:
    explicit CSessionExpiresLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_SESSION_EXPIRES, text) {}
    const char* GetClassName() const override { return "CSessionExpiresLine"; }
    bool Validate() override;
    int GetSeconds() const { return m_seconds; }
    const std::string& GetRefresher() const { return m_refresher; }

private:
    int32_t m_seconds = 0;
    std::string m_refresher;
};

class CTimestampLine : public CSipMessageLine {
public:
    explicit CTimestampLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_GENERAL, LINE_TIMESTAMP, text) {}
    const char* GetClassName() const override { return "CTimestampLine"; }
    bool Validate() override;
    const std::string& GetTimestamp() const { return m_timestamp; }
    const std::string& GetDelay() const { return m_delay; }

private:
    std::string m_timestamp;
    std::string m_delay;
};
