#include "peerxml/PeerXmlElements.h"

#include "peerxml/XmlText.h"

#include <array>

using namespace XmlText;

namespace {

constexpr std::array<const char*, 4> kModeTexts = {"summary", "summaryex", "periodic", "debug"};
constexpr std::array<const char*, 3> kDepthTexts = {"summary", "detail", "debug"};

template <size_t N>
const char* IndexedText(const std::array<const char*, N>& texts, int number) {
    return number >= 1 && number <= static_cast<int>(N) ? texts[static_cast<size_t>(number - 1)]
                                                        : "";
}

template <size_t N>
int TextNumber(const std::array<const char*, N>& texts, const std::string& text) {
    for (size_t i = 0; i < N; ++i) {
        if (text == texts[i])
            return static_cast<int>(i) + 1;
    }
    return -1;
}

} // namespace

const std::string& CPeerXmlElement::ToXml() {
    const std::string children = ChildrenXml();
    if (children.empty()) {
        m_xml = "<peerxml />";
        m_xml += kLineEnd;
        return m_xml;
    }
    m_xml = "<peerxml";
    if (!peerId.empty()) {
        Text(m_xml, "peerid", peerId);
        Text(m_xml, "reported-by", reportedBy);
    }
    m_xml += '>';
    m_xml += kLineEnd;
    m_xml += children;
    m_xml += "</peerxml>";
    m_xml += kLineEnd;
    return m_xml;
}

const std::string& CStatusElement::ToXml() {
    m_xml = "  <status";
    Text(m_xml, "name", name);
    Text(m_xml, "addr", addr);
    Int(m_xml, "port", port);
    Int(m_xml, "status", status);
    Int(m_xml, "type", type);
    Int(m_xml, "lifespan", lifespan);
    Int(m_xml, "privacy", privacy);
    Int(m_xml, "mode", mode);
    Int(m_xml, "calls", calls);
    Int(m_xml, "max", max);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

int CCallStatusElement::ModeFromText(const std::string& text) {
    return TextNumber(kModeTexts, text);
}

int CCallStatusElement::DepthFromText(const std::string& text) {
    return TextNumber(kDepthTexts, text);
}

const std::string& CCallStatusElement::ToXml() {
    m_xml = "  <callstatus";
    Text(m_xml, "mode", IndexedText(kModeTexts, mode));
    Text(m_xml, "depth", IndexedText(kDepthTexts, depth));
    if (mode == MODE_PERIODIC)
        Int(m_xml, "frequency", frequency);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}

const std::string& CSiteSummaryElement::ToXml() {
    m_xml = "    <sitesummary";
    Int(m_xml, "rtd", rtd);
    Int(m_xml, "rca", rca);
    Int(m_xml, "rcc", rcc);
    Int(m_xml, "cac", cac);
    Int(m_xml, "lst", lst);
    Int(m_xml, "lct", lct);
    Int(m_xml, "ldt", ldt);
    Int(m_xml, "tcl", tcl);
    Int(m_xml, "hwm", hwm);
    m_xml += " />";
    m_xml += kLineEnd;
    return m_xml;
}
