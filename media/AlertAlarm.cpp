#include "media/AlertAlarm.h"

#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"

namespace {

const char* ElementName(int kind) {
    switch (kind) {
    case CAlertAlarm::KIND_ALARM:
        return "alarm";
    case CAlertAlarm::KIND_ALERT:
        return "alert";
    case CAlertAlarm::KIND_NOTIFICATION:
        return "notify";
    default:
        return "******";
    }
}

// Appends ` name="value"` with the value escaped.
void AppendAttribute(std::string& out, const char* name, const std::string& value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += EscapeXmlAttribute(value);
    out += '"';
}

// One party's line: "    <source address=... port=... id=... name=... />" and CR LF.
void AppendParty(std::string& out, const char* element, const std::string& address, int port,
                 const std::string& id, const std::string& name) {
    out += "    <";
    out += element;
    AppendAttribute(out, "address", address);
    AppendAttribute(out, "port", StrFormat("%d", port));
    AppendAttribute(out, "id", id);
    AppendAttribute(out, "name", name);
    out += " />\r\n";
}

} // namespace

CAlertAlarm::CAlertAlarm(int kind) : m_kind(kind) {}

CAlertAlarm::CAlertAlarm(const CAlertAlarm& other)
    : InstanceCounted(other), m_kind(other.m_kind), m_time(other.m_time),
      m_keyName(other.m_keyName), m_text(other.m_text), m_probeAddress(other.m_probeAddress),
      m_probeName(other.m_probeName), m_sourceAddress(other.m_sourceAddress),
      m_sourcePort(other.m_sourcePort), m_destAddress(other.m_destAddress),
      m_destPort(other.m_destPort), m_threshold(other.m_threshold), m_value(other.m_value),
      m_duration(other.m_duration), m_sourceId(other.m_sourceId), m_sourceName(other.m_sourceName),
      m_destId(other.m_destId), m_destName(other.m_destName), m_component(other.m_component),
      m_metric(other.m_metric), m_source(other.m_source), m_callId(other.m_callId) {}

const std::string& CAlertAlarm::FormatXML() {
    const char* name = ElementName(m_kind);
    std::string& out = m_xml;
    out.clear();
    out += "  <";
    out += name;
    out += ' ';
    AppendAttribute(out, "component", StrFormat("%d", m_component));
    AppendAttribute(out, "metric", StrFormat("%d", m_metric));
    AppendAttribute(out, "source", StrFormat("%d", m_source));
    AppendAttribute(out, "timestamp", m_time.FormatDateTime());
    AppendAttribute(out, "duration", StrFormat("%lld", static_cast<long long>(m_duration)));
    AppendAttribute(out, "value", StrFormat("%0.2f", m_value));
    AppendAttribute(out, "threshold", StrFormat("%0.2f", m_threshold));
    AppendAttribute(out, "callid", m_callId);
    AppendAttribute(out, "text", m_text);
    out += " >\r\n";

    AppendParty(out, "source", m_sourceAddress, m_sourcePort, m_sourceId, m_sourceName);
    AppendParty(out, "destination", m_destAddress, m_destPort, m_destId, m_destName);

    out += "  </";
    out += name;
    out += ">\r\n";
    return m_xml;
}
