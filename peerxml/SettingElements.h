#pragma once

#include <memory>
#include <string>
#include <vector>

// The elements of the daemon settings file: a tree under one `settings` root, each element
// writing itself (and its children) back as text, lines ended by CR LF.
class CSettingElement {
public:
    using Position = size_t;
    static constexpr Position kNoPosition = static_cast<size_t>(-1);

    virtual ~CSettingElement() = default;
    virtual const char* GetTagName() const = 0;
    virtual const std::string& ToXml() = 0;

    int AddChild(std::unique_ptr<CSettingElement> child);
    CSettingElement* GetFirstChild(Position& position) const;
    CSettingElement* GetNextChild(Position& position) const;
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    void DeleteChildren() { m_children.clear(); }

protected:
    std::string ChildrenXml();

    std::string m_xml;

private:
    std::vector<std::unique_ptr<CSettingElement>> m_children;
};

class CSettingsElement : public CSettingElement {
public:
    const char* GetTagName() const override { return "settings"; }
    const std::string& ToXml() override;
};

class CRemoteUpdatesElement : public CSettingElement {
public:
    const char* GetTagName() const override { return "remoteupdates"; }
    const std::string& ToXml() override;
};

// An address and port under a tag of its own, with the indent it is written with.
class CAddressElement : public CSettingElement {
public:
    const std::string& ToXml() override;

    std::string indent = "    ";
    std::string address;
    int port = 0;
};

class CAggregatorElement : public CAddressElement {
public:
    const char* GetTagName() const override { return "aggregator"; }
    const std::string& ToXml() override;

    int reconnect = 5;
};

class CMyAddressElement : public CAddressElement {
public:
    const char* GetTagName() const override { return "myaddress"; }
    const std::string& ToXml() override;

    std::string name;
    std::string id;
};

// The FTP server of remote updates. Its password is written protected (see
// core/SecretProtection.h), never in clear.
class CFtpServerElement : public CAddressElement {
public:
    CFtpServerElement() { indent = "        "; }
    const char* GetTagName() const override { return "ftpserver"; }
    const std::string& ToXml() override;

    std::string userName;
    std::string password;
};

class CUpdateModeElement : public CSettingElement {
public:
    const char* GetTagName() const override { return "updatemode"; }
    const std::string& ToXml() override;
    // Parts of the "H:MM:SS" time text; 0 when it holds no ':'.
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    std::string type;
    std::string time;
};

class CXferPathElement : public CSettingElement {
public:
    const char* GetTagName() const override { return "xferpath"; }
    const std::string& ToXml() override;

    std::string path;
};

// A digit-count rule on the calling and called numbers; protocol -1 is any protocol.
class CDialPlanElement : public CSettingElement {
public:
    const char* GetTagName() const override { return "dialplan"; }
    const std::string& ToXml() override;

    std::string name;
    bool enabled = false;
    int srcMin = 0;
    int srcMax = 0;
    int dstMin = 0;
    int dstMax = 0;
    int protocol = -1;
};
