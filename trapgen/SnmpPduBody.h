#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CSnmpIpAddress;
class CSnmpOid;

// PDU identifiers.
inline constexpr uint8_t kPduGetRequest = 0xA0;
inline constexpr uint8_t kPduGetNextRequest = 0xA1;
inline constexpr uint8_t kPduGetResponse = 0xA2;
inline constexpr uint8_t kPduSetRequest = 0xA3;
inline constexpr uint8_t kPduTrapV1 = 0xA4;
inline constexpr uint8_t kPduGetBulkRequest = 0xA5;
inline constexpr uint8_t kPduInformRequest = 0xA6;
inline constexpr uint8_t kPduTrapV2 = 0xA7;

// The fields of one PDU, without the PDU's own identifier and length (the message writes those,
// since the length covers the varbind list too). A body ignores the setters of fields it does
// not have, and their getters give 0 (or an empty text).
class CSnmpPduBody {
public:
    virtual ~CSnmpPduBody() = default;

    virtual uint8_t Tag() const = 0;
    // The sum of the encoded sizes of the fields present.
    virtual size_t ContentSize() const = 0;
    virtual void Encode(uint8_t*& cursor) const = 0;

    virtual void SetRequestId(int32_t) {}
    virtual int32_t GetRequestId() const { return 0; }
    virtual void SetErrorStatus(int32_t) {}
    virtual int32_t GetErrorStatus() const { return 0; }
    virtual void SetErrorIndex(int32_t) {}
    virtual int32_t GetErrorIndex() const { return 0; }
    virtual void SetGenericType(int32_t) {}
    virtual int32_t GetGenericType() const { return 0; }
    virtual void SetSpecificType(int32_t) {}
    virtual int32_t GetSpecificType() const { return 0; }
    virtual void SetTimeStamp(int32_t) {}
    virtual int32_t GetTimeStamp() const { return 0; }
    virtual void SetAgentAddress(std::unique_ptr<CSnmpIpAddress>);
    virtual std::string GetAgentAddress() const { return {}; }
    virtual void SetEnterprise(std::unique_ptr<CSnmpOid>);
    virtual std::string GetEnterprise() const { return {}; }

    // A new, empty body of the PDU kind, or null for an identifier outside A0 to A7.
    static std::unique_ptr<CSnmpPduBody> Make(uint8_t tag);
};
