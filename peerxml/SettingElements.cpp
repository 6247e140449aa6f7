#include "peerxml/SettingElements.h"

#include "core/Log.h"
#include "core/SecretProtection.h"
#include "peerxml/XmlText.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"
#include "platform/markup/NumberText.h"

using XmlText::kLineEnd;

int CSettingElement::AddChild(std::unique_ptr<CSettingElement> child) {
    if (!child)
        return 0;
    m_children.push_back(std::move(child));
    return static_cast<int>(m_children.size());
}

CSettingElement* CSettingElement::GetFirstChild(Position& position) const {
    position = m_children.size() > 1 ? 1 : kNoPosition;
    return m_children.empty() ? nullptr : m_children.front().get();
}

CSettingElement* CSettingElement::GetNextChild(Position& position) const {
    if (position == kNoPosition || position >= m_children.size()) {
        position = kNoPosition;
        return nullptr;
    }
    CSettingElement* child = m_children[position].get();
    position = position + 1 < m_children.size() ? position + 1 : kNoPosition;
    return child;
}

std::string CSettingElement::ChildrenXml() {
    std::string text;
    for (const auto& child : m_children)
        text += child->ToXml();
    return text;
}

const std::string& CSettingsElement::ToXml() {
    const std::string children = ChildrenXml();
    if (children.empty())
        m_xml = StrFormat("<settings />%s", kLineEnd);
    else
        m_xml = StrFormat("<settings>%s%s</settings>%s", kLineEnd, children.c_str(), kLineEnd);
    return m_xml;
}

const std::string& CRemoteUpdatesElement::ToXml() {
    const std::string children = ChildrenXml();
    if (children.empty())
        m_xml = StrFormat("    <remoteupdates />%s", kLineEnd);
    else
        m_xml = StrFormat("    <remoteupdates>%s%s    </remoteupdates>%s", kLineEnd,
                          children.c_str(), kLineEnd);
    return m_xml;
}

const std::string& CAddressElement::ToXml() {
    m_xml = StrFormat("%s<%s addr=\"%s\" port=\"%d\" />%s", indent.c_str(), GetTagName(),
                      EscapeXmlAttribute(address).c_str(), port, kLineEnd);
    return m_xml;
}

const std::string& CAggregatorElement::ToXml() {
    m_xml = StrFormat("%s<%s addr=\"%s\" port=\"%d\" reconnect=\"%d\"/>%s", indent.c_str(),
                      GetTagName(), EscapeXmlAttribute(address).c_str(), port, reconnect, kLineEnd);
    return m_xml;
}

const std::string& CMyAddressElement::ToXml() {
    m_xml =
        StrFormat("%s<%s name=\"%s\" id=\"%s\" addr=\"%s\" port=\"%d\" />%s", indent.c_str(),
                  GetTagName(), EscapeXmlAttribute(name).c_str(), EscapeXmlAttribute(id).c_str(),
                  EscapeXmlAttribute(address).c_str(), port, kLineEnd);
    return m_xml;
}

const std::string& CFtpServerElement::ToXml() {
    std::string stored;
    if (!password.empty()) {
        if (std::optional<std::string> sealed = ProtectSecret(password))
            stored = *sealed;
        else
            LogError("The FTP password of the daemon settings was not written: it could not be "
                     "protected");
    }
    m_xml = StrFormat("%s<%s addr=\"%s\" port=\"%d\" username=\"%s\" password=\"%s\" />%s",
                      indent.c_str(), GetTagName(), EscapeXmlAttribute(address).c_str(), port,
                      EscapeXmlAttribute(userName).c_str(), EscapeXmlAttribute(stored).c_str(),
                      kLineEnd);
    return m_xml;
}

int CUpdateModeElement::GetHour() const {
    const size_t colon = time.find(':');
    return colon == std::string::npos ? 0 : NumberText::ReadInt(time.substr(0, colon));
}

int CUpdateModeElement::GetMinute() const {
    const size_t colon = time.find(':');
    return colon == std::string::npos ? 0 : NumberText::ReadInt(time.substr(colon + 1, 2));
}

int CUpdateModeElement::GetSecond() const {
    const size_t first = time.find(':');
    if (first == std::string::npos)
        return 0;
    const size_t second = time.find(':', first + 1);
    return second == std::string::npos ? 0 : NumberText::ReadInt(time.substr(second + 1, 2));
}

const std::string& CUpdateModeElement::ToXml() {
    m_xml = StrFormat("        <updatemode type=\"%s\" time=\"%s\" />%s",
                      EscapeXmlAttribute(type).c_str(), EscapeXmlAttribute(time).c_str(), kLineEnd);
    return m_xml;
}

const std::string& CXferPathElement::ToXml() {
    m_xml =
        StrFormat("        <xferpath path=\"%s\" />%s", EscapeXmlAttribute(path).c_str(), kLineEnd);
    return m_xml;
}

const std::string& CDialPlanElement::ToXml() {
    m_xml = StrFormat("   <dialplan name=\"%s\" enabled=\"%s\" srcmin=\"%d\" srcmax=\"%d\" "
                      "dstmin=\"%d\" dstmax=\"%d\" ",
                      EscapeXmlAttribute(name).c_str(), enabled ? "true" : "false", srcMin, srcMax,
                      dstMin, dstMax);
    if (protocol == -1)
        m_xml += "/>";
    else
        StrAppendFormat(m_xml, "protocol=\"%d\"/>", protocol);
    m_xml += kLineEnd;
    return m_xml;
}
