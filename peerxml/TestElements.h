#pragma once

#include "peerxml/FabricElement.h"

#include <cstdint>
#include <string>

// A network latency test between two peers: the plan, its test streams and their results.

class CTestPlanElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "testplan"; }
    const std::string& ToXml() override;

    std::string description;
    std::string senderaddress;
    std::string receiveraddress;
    std::string senderid;
    std::string sendername;
    std::string receiverid;
    std::string receivername;
    uint16_t senderport = 65535;
    uint16_t receiverport = 65535;
};

class CNetLatTestElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "netlat"; }
    const std::string& ToXml() override;

    std::string id;
    std::string description;
    int packets = -1;
    int packetinterval = -1;
    int testinterval = -1;
    int testiterations = -1;
    uint8_t tos = 0;
    int8_t payloadtype = 0;
    int payloadsize = 0;
    uint16_t startsequence = 0;
    uint32_t ssrc = 0;
    int starttime = 0;
};

class CTestResultElement : public CFabricElement {
public:
    // Results carry no line.
    CTestResultElement() : CFabricElement(0) {}
    const char* GetElementName() const override { return "testresult"; }
    const std::string& ToXml() override;

    std::string id;
    bool success = false;
    double lowlatency = -1.0;
    double highlatency = -1.0;
    double avglatency = -1.0;
    double lowjitter = -1.0;
    double highjitter = -1.0;
    double avgjitter = -1.0;
    int receivedpackets = -1;
    double rtd = -1.0;
    bool complete = false;
};
