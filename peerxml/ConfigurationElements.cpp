#include "peerxml/ConfigurationElements.h"

#include "peerxml/XmlText.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"

#include <algorithm>
#include <cctype>

using namespace XmlText;

namespace {

void AppendAddressBlock(std::string& out, const std::vector<std::string>& addresses,
                        const char* block, const char* item) {
    if (addresses.empty())
        return;
    StrAppendFormat(out, "    <%s>%s", block, kLineEnd);
    for (const std::string& address : addresses)
        StrAppendFormat(out, "      <%s address=\"%s\" />%s", item,
                        EscapeXmlAttribute(address).c_str(), kLineEnd);
    StrAppendFormat(out, "    </%s>%s", block, kLineEnd);
}

} // namespace

void CConfigurationElement::AddMapping(const std::string& from, const std::string& to, int type) {
    translations.Set(from, to, type);
}

const std::string& CConfigurationElement::ToXml() {
    m_xml = StrFormat("  <configuration>%s", kLineEnd);
    AppendAddressBlock(m_xml, publicAddresses, "publicaddresses", "public");
    AppendAddressBlock(m_xml, privateAddresses, "privateaddresses", "private");
    m_xml += translations.ToXml("    ");
    AppendAddressBlock(m_xml, testPoints, "testpoints", "testpoint");
    StrAppendFormat(m_xml, "    <configure maxcalls=\"%d\" />%s", maxcalls, kLineEnd);
    StrAppendFormat(m_xml, "  </configuration>%s", kLineEnd);
    return m_xml;
}

void CProbeConfigElement::SetReconnect(int seconds) {
    if (seconds > 0)
        reconnect = seconds;
}

const std::string& CProbeConfigElement::ToXml() {
    m_xml = StrFormat("<probeconfig reconnect=\"%d\" gmttime=\"%s\" />%s", reconnect,
                      gmttime ? "true" : "false", kLineEnd);
    return m_xml;
}

void CUpdateElement::SetFiles(const std::string& text) {
    files.clear();
    if (text.empty())
        return;
    char separator = '\0';
    if (text.find(',') != std::string::npos)
        separator = ',';
    else if (text.find(';') != std::string::npos)
        separator = ';';
    else if (text.find('\t') != std::string::npos)
        separator = '\t';
    if (separator == '\0') {
        files.push_back(text);
        return;
    }
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, from)) {
        files.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    if (from < text.size())
        files.push_back(text.substr(from));
}

const std::string& CUpdateElement::ToXml() {
    std::transform(verb.begin(), verb.end(), verb.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string joined;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += files[i];
    }
    m_xml = StrFormat("  <update verb=\"%s\" files=\"%s\" />%s", EscapeXmlAttribute(verb).c_str(),
                      EscapeXmlAttribute(joined).c_str(), kLineEnd);
    return m_xml;
}

const std::string& CFtpSettingsElement::ToXml() {
    m_xml = StrFormat("  <ftpsettings server=\"%s\" port=\"%d\" username=\"%s\" password=\"\" />%s",
                      EscapeXmlAttribute(server).c_str(), port,
                      EscapeXmlAttribute(username).c_str(), kLineEnd);
    return m_xml;
}

std::string CCaptureElement::CommonStart(const char* name) const {
    std::string line = StrFormat("  <%s", name);
    Text(line, "prefix", prefix);
    TrueFalse(line, "userid", userid);
    TrueFalse(line, "probeid", probeid);
    TrueFalse(line, "timestamped", timestamped);
    TrueFalse(line, "timedcapture", timedcapture);
    Int(line, "duration", duration);
    TrueFalse(line, "limitsize", limitsize);
    Int(line, "size", size);
    return line;
}

const std::string& CCaptureElement::ToXml() {
    m_xml = CommonStart("capture");
    TrueFalse(m_xml, "pcap", pcap);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

const std::string& CStandbyElement::ToXml() {
    m_xml = CommonStart("standby");
    Int(m_xml, "chunksize", chunksize);
    TrueFalse(m_xml, "pcap", pcap);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}
