#pragma once

#include "peerxml/FabricElement.h"

#include <cstdint>
#include <string>

// What went wrong or was noticed on a call: an error, a matched watch, an alert or an alarm.

class CErrorSummaryElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "error"; }
    const std::string& ToXml() override;

    int side = -1;
    int errorcode = -1;
    std::string errortext;
};

class CWatchSummaryElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const char* GetElementName() const override { return "watch"; }
    const std::string& ToXml() override;

    std::string trigger;
    std::string value;
    std::string foundin;
    std::string timestamp;
};

// The fields of an alert or an alarm; the two differ only in their element name.
class CAlertAlarmEventElement : public CFabricElement {
public:
    using CFabricElement::CFabricElement;
    const std::string& ToXml() override;

    int component = -1;
    int metric = -1;
    int source = -1;
    std::string timestamp;
    int64_t duration = -1;
    double value = -1.0;
    double threshold = -1.0;
    std::string callid;
    std::string text;
};

class CAlertEventElement : public CAlertAlarmEventElement {
public:
    using CAlertAlarmEventElement::CAlertAlarmEventElement;
    const char* GetElementName() const override { return "alert"; }
};

class CAlarmEventElement : public CAlertAlarmEventElement {
public:
    using CAlertAlarmEventElement::CAlertAlarmEventElement;
    const char* GetElementName() const override { return "alarm"; }
};
