#pragma once

#include "peerxml/FabricElement.h"

#include <cstdint>
#include <string>

class CPeerObject;

// The root of every peer document and the elements that describe a peer's state: its status,
// the call reports it asks for, and its site counters.

class CPeerXmlElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "peerxml"; }
    const std::string& ToXml() override;
    const std::string& GetPeerId() const { return peerId; }

    std::string peerId;
    std::string reportedBy;
};

class CStatusElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "status"; }
    const std::string& ToXml() override;
    // Copies the fields that are set (texts not empty, numbers not -1) into the peer through
    // its setters; true when the peer's changed flag is set afterwards. Built with the peer
    // library (peer/PeerFabricWalkers.cpp).
    bool ApplyTo(CPeerObject& peer) const;

    std::string name;
    std::string addr;
    int port = -1;
    int status = -1;
    int type = -1;
    int lifespan = -1;
    int mode = -1;
    int privacy = -1;
    int calls = -1;
    int max = -1;
};

class CCallStatusElement : public CFabricElement {
public:
    enum Mode { MODE_SUMMARY = 1, MODE_SUMMARYEX = 2, MODE_PERIODIC = 3, MODE_DEBUG = 4 };
    enum Depth { DEPTH_SUMMARY = 1, DEPTH_DETAIL = 2, DEPTH_DEBUG = 3 };

    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "callstatus"; }
    const std::string& ToXml() override;

    // The numbers of the mode and depth texts; -1 for any other text.
    static int ModeFromText(const std::string& text);
    static int DepthFromText(const std::string& text);

    int mode = -1;
    int frequency = -1;
    int depth = -1;
};

class CSiteSummaryElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "sitesummary"; }
    const std::string& ToXml() override;

    int64_t rtd = 0; // microseconds
    int rca = 0;
    int rcc = 0;
    int cac = 0;
    int tcl = 0;
    int hwm = 0;
    int64_t lst = 0;
    int64_t lct = 0;
    int64_t ldt = 0;
};
