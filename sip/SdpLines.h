#pragma once

#include "sip/SipMessageLine.h"

#include <memory>
#include <string>
#include <vector>

// The lines of a session description, one class per SDP letter. A letter that may stand at
// session level and inside a media description has a session and a media class, so that a
// reader of the message can tell which block a line belongs to by its line type alone.

// Any SDP line whose value is kept whole; also the line of a letter without a class (63).
class CSDPLine : public CSipMessageLine {
public:
    explicit CSDPLine(int lineType) : CSipMessageLine(LINE_KIND_SDP, lineType) {}
    const char* GetClassName() const override { return "CSDPLine"; }
    bool Validate() override;
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_value;
};

class CSDPNameLine : public CSDPLine {
public:
    CSDPNameLine() : CSDPLine(LINE_SDP_NAME) {}
    const char* GetClassName() const override { return "CSDPNameLine"; }
};

class CSDPSessionInfoLine : public CSDPLine {
public:
    CSDPSessionInfoLine() : CSDPLine(LINE_SDP_SESSION_INFO) {}
    const char* GetClassName() const override { return "CSDPSessionInfoLine"; }
};

class CSDPMediaTitleLine : public CSDPLine {
public:
    CSDPMediaTitleLine() : CSDPLine(LINE_SDP_MEDIA_TITLE) {}
    const char* GetClassName() const override { return "CSDPMediaTitleLine"; }
};

class CSDPURILine : public CSDPLine {
public:
    CSDPURILine() : CSDPLine(LINE_SDP_URI) {}
    const char* GetClassName() const override { return "CSDPURILine"; }
};

class CSDPEMailLine : public CSDPLine {
public:
    CSDPEMailLine() : CSDPLine(LINE_SDP_EMAIL) {}
    const char* GetClassName() const override { return "CSDPEMailLine"; }
};

class CSDPPhoneLine : public CSDPLine {
public:
    CSDPPhoneLine() : CSDPLine(LINE_SDP_PHONE) {}
    const char* GetClassName() const override { return "CSDPPhoneLine"; }
};

class CSDPVersionLine : public CSipMessageLine {
public:
    explicit CSDPVersionLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_SDP, LINE_SDP_VERSION, text) {}
    const char* GetClassName() const override { return "CSDPVersionLine"; }
    bool Validate() override;
    const std::string& GetVersion() const { return m_version; }

private:
    std::string m_version;
};

class CSDPOriginLine : public CSipMessageLine {
public:
    explicit CSDPOriginLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_SDP, LINE_SDP_ORIGIN, text) {}
    const char* GetClassName() const override { return "CSDPOriginLine"; }
    bool Validate() override;
    const std::string& GetUserName() const { return m_userName; }
    const std::string& GetSessionId() const { return m_sessionId; }
    const std::string& GetSessionVersion() const { return m_sessionVersion; }
    const std::string& GetNetworkType() const { return m_networkType; }
    const std::string& GetAddressType() const { return m_addressType; }
    const std::string& GetAddress() const { return m_address; }

private:
    std::string m_userName;
    std::string m_sessionId;
    std::string m_sessionVersion;
    std::string m_networkType;
    std::string m_addressType;
    std::string m_address;
};

class CSDPMediaLine : public CSipMessageLine {
public:
    explicit CSDPMediaLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_SDP, LINE_SDP_MEDIA, text) {}
    const char* GetClassName() const override { return "CSDPMediaLine"; }
    bool Validate() override;
    const std::string& GetMedia() const { return m_media; }
    const std::string& GetPort() const { return m_port; }
    const std::string& GetNumberOfPorts() const { return m_numberOfPorts; }
    const std::string& GetTransport() const { return m_transport; }
    const std::vector<std::string>& GetFormats() const { return m_formats; }

private:
    std::string m_port;
    std::string m_media;
    std::string m_numberOfPorts;
    std::string m_transport;
    std::vector<std::string> m_formats;
};

class CSDPConnectionDataLine : public CSipMessageLine {
public:
    const char* GetClassName() const override { return "CSDPConnectionDataLine"; }
    bool Validate() override;
    const std::string& GetNetworkType() const { return m_networkType; }
    const std::string& GetAddressType() const { return m_addressType; }
    const std::string& GetAddress() const { return m_address; }
    const std::string& GetTTL() const { return m_ttl; }
    const std::string& GetNumberOfAddresses() const { return m_numberOfAddresses; }

protected:
    CSDPConnectionDataLine(int lineType, std::optional<std::string_view> text)
        : CSipMessageLine(LINE_KIND_SDP, lineType, text) {}

private:
    std::string m_networkType;
    std::string m_addressType;
    std::string m_address;
    std::string m_ttl;
    std::string m_numberOfAddresses;
};

class CSDPSessionConnectionLine : public CSDPConnectionDataLine {
public:
    explicit CSDPSessionConnectionLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPConnectionDataLine(LINE_SDP_SESSION_CONNECTION, text) {}
    const char* GetClassName() const override { return "CSDPSessionConnectionLine"; }
};

class CSDPMediaConnectionLine : public CSDPConnectionDataLine {
public:
    explicit CSDPMediaConnectionLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPConnectionDataLine(LINE_SDP_MEDIA_CONNECTION, text) {}
    const char* GetClassName() const override { return "CSDPMediaConnectionLine"; }
};

class CSDPBandwidthLine : public CSipMessageLine {
public:
    const char* GetClassName() const override { return "CSDPBandwidthLine"; }
    bool Validate() override;
    const std::string& GetBandwidthType() const { return m_bandwidthType; }
    const std::string& GetBandwidthValue() const { return m_bandwidthValue; }

protected:
    CSDPBandwidthLine(int lineType, std::optional<std::string_view> text)
        : CSipMessageLine(LINE_KIND_SDP, lineType, text) {}

private:
    std::string m_bandwidthType;
    std::string m_bandwidthValue;
};

class CSDPSessionBandwidthLine : public CSDPBandwidthLine {
public:
    explicit CSDPSessionBandwidthLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPBandwidthLine(LINE_SDP_SESSION_BANDWIDTH, text) {}
    const char* GetClassName() const override { return "CSDPSessionBandwidthLine"; }
};

class CSDPMediaBandwidthLine : public CSDPBandwidthLine {
public:
    explicit CSDPMediaBandwidthLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPBandwidthLine(LINE_SDP_MEDIA_BANDWIDTH, text) {}
    const char* GetClassName() const override { return "CSDPMediaBandwidthLine"; }
};

class CSDPEncryptionLine : public CSipMessageLine {
public:
    const char* GetClassName() const override { return "CSDPEncryptionLine"; }
    bool Validate() override;
    const std::string& GetMethod() const { return m_method; }
    const std::string& GetKey() const { return m_key; }

protected:
    CSDPEncryptionLine(int lineType, std::optional<std::string_view> text)
        : CSipMessageLine(LINE_KIND_SDP, lineType, text) {}

private:
    std::string m_method;
    std::string m_key;
};

class CSDPSessionEncryptionLine : public CSDPEncryptionLine {
public:
    explicit CSDPSessionEncryptionLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPEncryptionLine(LINE_SDP_SESSION_ENCRYPTION, text) {}
    const char* GetClassName() const override { return "CSDPSessionEncryptionLine"; }
};

class CSDPMediaEncryptionLine : public CSDPEncryptionLine {
public:
    explicit CSDPMediaEncryptionLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPEncryptionLine(LINE_SDP_MEDIA_ENCRYPTION, text) {}
    const char* GetClassName() const override { return "CSDPMediaEncryptionLine"; }
};

class CSDPAttributeLine : public CSipMessageLine {
public:
    const char* GetClassName() const override { return "CSDPAttributeLine"; }
    bool Validate() override;
    const std::string& GetName() const { return m_attributeName; }
    const std::string& GetValue() const { return m_attributeValue; }

protected:
    CSDPAttributeLine(int lineType, std::optional<std::string_view> text)
        : CSipMessageLine(LINE_KIND_SDP, lineType, text) {}

private:
    std::string m_attributeName;
    std::string m_attributeValue;
};

class CSDPSessionAttributeLine : public CSDPAttributeLine {
public:
    explicit CSDPSessionAttributeLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPAttributeLine(LINE_SDP_SESSION_ATTRIBUTE, text) {}
    const char* GetClassName() const override { return "CSDPSessionAttributeLine"; }
};

class CSDPMediaAttributeLine : public CSDPAttributeLine {
public:
    explicit CSDPMediaAttributeLine(std::optional<std::string_view> text = std::nullopt)
        : CSDPAttributeLine(LINE_SDP_MEDIA_ATTRIBUTE, text) {}
    const char* GetClassName() const override { return "CSDPMediaAttributeLine"; }
};

class CSDPTimeLine : public CSipMessageLine {
public:
    explicit CSDPTimeLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_SDP, LINE_SDP_TIME, text) {}
    const char* GetClassName() const override { return "CSDPTimeLine"; }
    bool Validate() override;
    const std::string& GetStartTime() const { return m_startTime; }
    const std::string& GetStopTime() const { return m_stopTime; }

private:
    std::string m_startTime;
    std::string m_stopTime;
};

class CSDPRepeatTimeLine : public CSipMessageLine {
public:
    explicit CSDPRepeatTimeLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_SDP, LINE_SDP_REPEAT_TIME, text) {}
    const char* GetClassName() const override { return "CSDPRepeatTimeLine"; }
    bool Validate() override;
    const std::string& GetRepeatInterval() const { return m_repeatInterval; }
    const std::string& GetActiveDuration() const { return m_activeDuration; }
    const std::vector<std::string>& GetOffsets() const { return m_offsets; }

private:
    std::string m_repeatInterval;
    std::string m_activeDuration;
    std::vector<std::string> m_offsets;
};

// Time zone adjustments ("z=2882844526 -1h 2898848070 0") are kept whole: a well-formed
// z= line must not be dropped from the session description for want of a header's ':'.
class CSDPTimeZoneAdjustmentLine : public CSipMessageLine {
public:
    explicit CSDPTimeZoneAdjustmentLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_SDP, LINE_SDP_TIME_ZONE, text) {}
    const char* GetClassName() const override { return "CSDPTimeZoneAdjustmentLine"; }
    bool Validate() override;
    const std::string& GetValue() const { return m_value; }

private:
    std::string m_value;
};

// A new, empty SDP line object for `letter`, as the message reads a session description:
// `inMedia` once an m= line has been read. Letters without a class give a CSDPLine of type 63.
std::unique_ptr<CSipMessageLine> CreateSdpLine(char letter, bool inMedia);
