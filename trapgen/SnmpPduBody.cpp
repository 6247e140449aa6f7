#include "trapgen/SnmpPduBody.h"

#include "trapgen/SnmpIpAddress.h"
#include "trapgen/SnmpOid.h"
#include "trapgen/SnmpRequestPdu.h"
#include "trapgen/SnmpTrapV1Pdu.h"

void CSnmpPduBody::SetAgentAddress(std::unique_ptr<CSnmpIpAddress>) {}
void CSnmpPduBody::SetEnterprise(std::unique_ptr<CSnmpOid>) {}

std::unique_ptr<CSnmpPduBody> CSnmpPduBody::Make(uint8_t tag) {
    if (tag == kPduTrapV1)
        return std::make_unique<CSnmpTrapV1Pdu>();
    if (tag >= kPduGetRequest && tag <= kPduTrapV2)
        return std::make_unique<CSnmpRequestPdu>(tag);
    return nullptr;
}
