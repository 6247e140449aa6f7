#include "peerxml/ControlElements.h"

#include "core/TextHelpers.h"
#include "peerxml/XmlText.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"

#include <algorithm>
#include <cctype>

using namespace XmlText;

namespace {

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

const std::string& CSNMPElement::ToXml() {
    std::string line = "  <snmp";
    Text(line, "community", community);
    Text(line, "address", address);
    Int(line, "port", port);
    return WriteEnclosing(std::move(line), "  </snmp>");
}

const std::string& CSNMPAlertElement::ToXml() {
    m_xml = StrFormat("    <alerts />%s", kLineEnd);
    return m_xml;
}

const std::string& CSNMPAlarmElement::ToXml() {
    m_xml = StrFormat("    <alarms />%s", kLineEnd);
    return m_xml;
}

const std::string& COtherMediaElement::ToXml() {
    m_xml = "  <othermedia";
    TrueFalse(m_xml, "alerts", alerts);
    TrueFalse(m_xml, "alarms", alarms);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

const std::string& CEventsElement::ToXml() {
    return WriteEnclosing("  <events", "  </events>");
}

const std::string& CEventElement::ToXml() {
    m_xml = "    <event type=\"" + EscapeXmlAttribute(type) + "\" ";
    std::string alertPart;
    if (alert != 0.0)
        alertPart = StrFormat("alert=\"%0.2f\"", alert);
    std::string alarmPart;
    if (alarm != 0.0)
        alarmPart = StrFormat("%salarm=\"%0.2f\"", alertPart.empty() ? "" : " ", alarm);
    m_xml += alertPart + alarmPart + "/>";
    m_xml += kLineEnd;
    return m_xml;
}

const std::string& CWatchesElement::ToXml() {
    return WriteEnclosing("  <watches", "  </watches>");
}

const std::string& CSetWatchElement::ToXml() {
    m_xml =
        StrFormat("    <setwatch value=\"%s\" />%s", EscapeXmlAttribute(value).c_str(), kLineEnd);
    return m_xml;
}

const std::string& CEndpointElement::ToXml() {
    const std::string name = GetElementName();
    std::string line = "    <" + name;
    Text(line, "address", address);
    Int(line, "port", port);
    return WriteContainer(std::move(line), ("</" + name + ">").c_str());
}

const std::string& CNPRElement::ToXml() {
    direction = LowerCase(std::move(direction));
    m_xml = StrFormat("    <npr direction=\"%s\" />%s", EscapeXmlAttribute(direction).c_str(),
                      kLineEnd);
    return m_xml;
}
