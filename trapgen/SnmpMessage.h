#pragma once

#include "trapgen/SnmpNumber.h"
#include "trapgen/SnmpPduBody.h"
#include "trapgen/SnmpString.h"
#include "trapgen/SnmpVarbindList.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One SNMP message: version, community, PDU identifier with its body, and the varbind list.
//     30 len [02 len version] 04 len community [tag len body-fields 30 len varbinds]
// Every length is exact; EncodeToBytes fills a buffer of EncodedSize() bytes.
//
// The setters that take texts return false, with the reason in *error, for a text that cannot
// be encoded faithfully, and leave the message as it was.
class CSnmpMessage : public CSnmpObject {
public:
    // Community "public", no version, no body, no varbinds.
    CSnmpMessage();
    // Also with a version (InformRequest and GetBulkRequest always version 1) and a body.
    CSnmpMessage(uint8_t tag, int32_t version);

    // Records the identifier; one from A0 to A7 gets a fresh, empty body of its kind, any
    // other keeps the body there was. Community, version and varbinds stay.
    void SetPduType(uint8_t tag);
    void SetVersion(int32_t version) { m_version.emplace(version); }
    bool SetCommunity(std::string_view text, std::string* error);
    void AddVarbind(std::unique_ptr<CSnmpVarbind> varbind) {
        m_varbinds.Append(std::move(varbind));
    }

    // Forwarded to the body; nothing happens (or 0 comes back) without one.
    void SetRequestId(int32_t value);
    void SetErrorIndex(int32_t value);
    void SetErrorStatus(int32_t value);
    void SetGenericType(int32_t value);
    void SetSpecificType(int32_t value);
    void SetTimeStamp(int32_t value);
    bool SetAgentAddress(std::string_view text, std::string* error);
    bool SetEnterprise(std::string_view text, std::string* error);

    // Puts sysUpTime.0 (the time stamp) and snmpTrapOID.0 in front of the varbinds of an
    // SNMPv2-Trap or InformRequest message; the trap identifier is the standard trap
    // 1.3.6.1.6.3.1.1.5.(generic+1) for generic types 0 to 5, else "enterprise.0.specific".
    // Does nothing for other PDUs.
    bool AddV2TrapVarbinds(int32_t timeStamp, std::string_view enterprise, int32_t generic,
                           int32_t specific, std::string* error);
    // Takes away the first `count` varbinds (a pair that AddV2TrapVarbinds put there).
    void RemoveLeadingVarbinds(size_t count) { m_varbinds.RemoveFront(count); }

    std::optional<int32_t> GetVersion() const;
    std::string GetCommunity() const { return m_community->GetText(); }
    // The body's identifier, 0xFF without a body.
    uint8_t GetPduType() const;
    uint8_t GetRequestedPduType() const { return m_tag; }
    const CSnmpPduBody* Body() const { return m_body.get(); }
    size_t GetVarbindCount() const { return m_varbinds.Count(); }
    // Index from 1; "NULL" outside the list.
    std::string GetVarbindOid(size_t index) const;
    std::string GetVarbindType(size_t index) const;
    std::string GetVarbindValue(size_t index) const;

    size_t EncodedSize() const override;
    void Encode(uint8_t*& cursor) const override;
    std::vector<uint8_t> EncodeToBytes() const;

private:
    size_t ContentSize() const;
    size_t PduContentSize() const;

    std::unique_ptr<CSnmpString> m_community;
    std::optional<CSnmpInteger> m_version;
    uint8_t m_tag = 0;
    std::unique_ptr<CSnmpPduBody> m_body;
    CSnmpVarbindList m_varbinds;
};
