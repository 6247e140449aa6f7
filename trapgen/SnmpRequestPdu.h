#pragma once

#include "trapgen/SnmpNumber.h"
#include "trapgen/SnmpPduBody.h"

// The body of the request-style PDUs, SNMPv2-Trap and InformRequest included: request id,
// error status and error index. The request id starts as the calendar time in seconds.
class CSnmpRequestPdu : public CSnmpPduBody {
public:
    explicit CSnmpRequestPdu(uint8_t tag);

    uint8_t Tag() const override { return m_tag; }
    size_t ContentSize() const override;
    void Encode(uint8_t*& cursor) const override;

    void SetRequestId(int32_t value) override { m_requestId.SetValue(value); }
    int32_t GetRequestId() const override { return m_requestId.GetValue(); }
    void SetErrorStatus(int32_t value) override { m_errorStatus.SetValue(value); }
    int32_t GetErrorStatus() const override { return m_errorStatus.GetValue(); }
    void SetErrorIndex(int32_t value) override { m_errorIndex.SetValue(value); }
    int32_t GetErrorIndex() const override { return m_errorIndex.GetValue(); }
    // Notifications carry no agent address; theirs reads as all ones.
    std::string GetAgentAddress() const override;

private:
    uint8_t m_tag;
    CSnmpInteger m_requestId;
    CSnmpInteger m_errorStatus{0};
    CSnmpInteger m_errorIndex{0};
};
