#include "peerxml/EventElements.h"

#include "peerxml/XmlText.h"

using namespace XmlText;

const std::string& CErrorSummaryElement::ToXml() {
    std::string line = "  <error";
    Int(line, "side", side);
    Int(line, "errorcode", errorcode);
    Text(line, "errortext", errortext);
    return WriteContainer(std::move(line), "</error>");
}

const std::string& CWatchSummaryElement::ToXml() {
    std::string line = "  <watch";
    Text(line, "trigger", trigger);
    Text(line, "value", value);
    Text(line, "foundin", foundin);
    Text(line, "timestamp", timestamp);
    return WriteContainer(std::move(line), "</watch>");
}

const std::string& CAlertAlarmEventElement::ToXml() {
    const std::string name = GetElementName();
    std::string line = "  <" + name;
    Int(line, "component", component);
    Int(line, "metric", metric);
    Int(line, "source", source);
    Text(line, "timestamp", timestamp);
    Int(line, "duration", duration);
    Real(line, "value", value, 2);
    Real(line, "threshold", threshold, 2);
    Text(line, "callid", callid);
    Text(line, "text", text);
    return WriteContainer(std::move(line), ("</" + name + ">").c_str());
}
