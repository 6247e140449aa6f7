#include "trapgen/SnmpRequestPdu.h"

#include <ctime>

CSnmpRequestPdu::CSnmpRequestPdu(uint8_t tag)
    : m_tag(tag), m_requestId(static_cast<int32_t>(std::time(nullptr))) {}

size_t CSnmpRequestPdu::ContentSize() const {
    return m_requestId.EncodedSize() + m_errorStatus.EncodedSize() + m_errorIndex.EncodedSize();
}

void CSnmpRequestPdu::Encode(uint8_t*& cursor) const {
    m_requestId.Encode(cursor);
    m_errorStatus.Encode(cursor);
    m_errorIndex.Encode(cursor);
}

std::string CSnmpRequestPdu::GetAgentAddress() const {
    if (m_tag == kPduInformRequest || m_tag == kPduTrapV2)
        return "255.255.255.255";
    return {};
}
