#pragma once

#include "trapgen/SnmpIpAddress.h"
#include "trapgen/SnmpNumber.h"
#include "trapgen/SnmpOid.h"
#include "trapgen/SnmpPduBody.h"

#include <optional>

// The SNMPv1 Trap-PDU body: enterprise, agent address, generic and specific type, time stamp,
// in that wire order. A field never set is left out.
class CSnmpTrapV1Pdu : public CSnmpPduBody {
public:
    uint8_t Tag() const override { return kPduTrapV1; }
    size_t ContentSize() const override;
    void Encode(uint8_t*& cursor) const override;

    void SetGenericType(int32_t value) override { m_generic.emplace(value); }
    int32_t GetGenericType() const override { return m_generic ? m_generic->GetValue() : 0; }
    void SetSpecificType(int32_t value) override { m_specific.emplace(value); }
    int32_t GetSpecificType() const override { return m_specific ? m_specific->GetValue() : 0; }
    void SetTimeStamp(int32_t value) override { m_timeStamp.emplace(value); }
    int32_t GetTimeStamp() const override { return m_timeStamp ? m_timeStamp->GetValue() : 0; }
    void SetAgentAddress(std::unique_ptr<CSnmpIpAddress> address) override;
    std::string GetAgentAddress() const override;
    void SetEnterprise(std::unique_ptr<CSnmpOid> enterprise) override;
    std::string GetEnterprise() const override;

private:
    std::unique_ptr<CSnmpOid> m_enterprise;
    std::unique_ptr<CSnmpIpAddress> m_agentAddress;
    std::optional<CSnmpInteger> m_generic;
    std::optional<CSnmpInteger> m_specific;
    std::optional<CSnmpTimeTick> m_timeStamp;
};
