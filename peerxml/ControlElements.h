#pragma once

#include "peerxml/FabricElement.h"

#include <string>

// The elements with which a peer sets another peer's trap target, thresholds, watches and
// endpoints.

class CSNMPElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "snmp"; }
    const std::string& ToXml() override;

    std::string community = "public";
    std::string address = "255.255.255.255";
    int port = 162;
};

class CSNMPAlertElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "alerts"; }
    const std::string& ToXml() override;
};

class CSNMPAlarmElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "alarms"; }
    const std::string& ToXml() override;
};

class COtherMediaElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "othermedia"; }
    const std::string& ToXml() override;

    bool alerts = false;
    bool alarms = false;
};

class CEventsElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "events"; }
    const std::string& ToXml() override;
};

class CEventElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "event"; }
    const std::string& ToXml() override;

    std::string type;
    double alert = 0.0;
    double alarm = 0.0;
};

class CWatchesElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "watches"; }
    const std::string& ToXml() override;
};

class CSetWatchElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "setwatch"; }
    const std::string& ToXml() override;

    std::string value;
};

// A source or destination endpoint; id and name are held but not written.
class CEndpointElement : public CFabricElement {
public:
    // The line is not kept: endpoints always carry line 0.
    explicit CEndpointElement(int = 0) : CFabricElement(0) {}
    const std::string& ToXml() override;

    std::string address;
    int port = 0;
    std::string id;
    std::string name;
};

class CSourceElement : public CEndpointElement {
public:
    using CEndpointElement::CEndpointElement;
    const char* GetElementName() const override { return "source"; }
};

class CDestinationElement : public CEndpointElement {
public:
    using CEndpointElement::CEndpointElement;
    const char* GetElementName() const override { return "destination"; }
};

class CNPRElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "npr"; }
    // Writes, and keeps, the direction in lower case.
    const std::string& ToXml() override;

    std::string direction;
};
