#include "trapgen/SnmpTrapV1Pdu.h"

size_t CSnmpTrapV1Pdu::ContentSize() const {
    size_t size = 0;
    if (m_enterprise)
        size += m_enterprise->EncodedSize();
    if (m_agentAddress)
        size += m_agentAddress->EncodedSize();
    if (m_generic)
        size += m_generic->EncodedSize();
    if (m_specific)
        size += m_specific->EncodedSize();
    if (m_timeStamp)
        size += m_timeStamp->EncodedSize();
    return size;
}

void CSnmpTrapV1Pdu::Encode(uint8_t*& cursor) const {
    if (m_enterprise)
        m_enterprise->Encode(cursor);
    if (m_agentAddress)
        m_agentAddress->Encode(cursor);
    if (m_generic)
        m_generic->Encode(cursor);
    if (m_specific)
        m_specific->Encode(cursor);
    if (m_timeStamp)
        m_timeStamp->Encode(cursor);
}

void CSnmpTrapV1Pdu::SetAgentAddress(std::unique_ptr<CSnmpIpAddress> address) {
    m_agentAddress = std::move(address);
}

std::string CSnmpTrapV1Pdu::GetAgentAddress() const {
    return m_agentAddress ? m_agentAddress->GetText() : std::string();
}

void CSnmpTrapV1Pdu::SetEnterprise(std::unique_ptr<CSnmpOid> enterprise) {
    m_enterprise = std::move(enterprise);
}

std::string CSnmpTrapV1Pdu::GetEnterprise() const {
    return m_enterprise ? m_enterprise->GetText() : std::string();
}
