#pragma once

#include "capture/TranslationTable.h"
#include "peerxml/FabricElement.h"

#include <string>
#include <vector>

// The elements that configure a peer: its network edge, its reconnect policy, remote updates
// with their FTP server, and capture and standby recording orders.

class CConfigurationElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "configuration"; }
    const std::string& ToXml() override;
    // A second mapping of the same `from` replaces the first.
    void AddMapping(const std::string& from, const std::string& to, int type);

    std::vector<std::string> publicAddresses;
    std::vector<std::string> privateAddresses;
    std::vector<std::string> testPoints;
    CTranslationTable translations;
    int maxcalls = 10;
};

class CProbeConfigElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "probeconfig"; }
    const std::string& ToXml() override;
    // Only a positive count replaces the default of 15 seconds.
    void SetReconnect(int seconds);

    int reconnect = 15;
    bool gmttime = true;
};

class CUpdateElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "update"; }
    // Writes, and keeps, the verb in lower case.
    const std::string& ToXml() override;
    // Splits a file list at its separator: ',' when it holds one, else ';', else a tab.
    void SetFiles(const std::string& text);

    std::vector<std::string> files;
    std::string verb;
};

// Where remote files are fetched. The password is held for the update that needs it but never
// written into a document: documents are logged and traced, and travel in clear.
class CFtpSettingsElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "ftpsettings"; }
    const std::string& ToXml() override;

    std::string server;
    int port = -1;
    std::string username;
    std::string password;
};

class CCaptureElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "capture"; }
    const std::string& ToXml() override;

    std::string prefix;
    bool probeid = false;
    bool userid = false;
    bool timestamped = false;
    bool timedcapture = false;
    bool limitsize = false;
    bool pcap = false;
    int size = -1;
    int duration = -1;

protected:
    // The attributes from prefix to size, shared with the standby order.
    std::string CommonStart(const char* name) const;
};

class CStandbyElement : public CCaptureElement {
public:
    using CCaptureElement::CCaptureElement;
    const char* GetElementName() const override { return "standby"; }
    const std::string& ToXml() override;

    int chunksize = -1;
};
