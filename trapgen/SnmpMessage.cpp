#include "trapgen/SnmpMessage.h"

#include "platform/StrFormat.h"
#include "trapgen/Ber.h"
#include "trapgen/SnmpIpAddress.h"
#include "trapgen/SnmpOid.h"

#include <cassert>

namespace {

constexpr const char* kSysUpTime = "1.3.6.1.2.1.1.3.0";
constexpr const char* kSnmpTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
constexpr const char* kStandardTraps = "1.3.6.1.6.3.1.1.5.";

} // namespace

CSnmpMessage::CSnmpMessage() : m_community(CSnmpString::FromText("public", nullptr)) {}

CSnmpMessage::CSnmpMessage(uint8_t tag, int32_t version) : CSnmpMessage() {
    bool alwaysVersion2 = tag == kPduGetBulkRequest || tag == kPduInformRequest;
    m_version.emplace(alwaysVersion2 ? 1 : version);
    SetPduType(tag);
}

void CSnmpMessage::SetPduType(uint8_t tag) {
    m_tag = tag;
    if (auto body = CSnmpPduBody::Make(tag))
        m_body = std::move(body);
}

bool CSnmpMessage::SetCommunity(std::string_view text, std::string* error) {
    auto community = CSnmpString::FromText(text, error);
    if (!community)
        return false;
    m_community = std::move(community);
    return true;
}

void CSnmpMessage::SetRequestId(int32_t value) {
    if (m_body)
        m_body->SetRequestId(value);
}

void CSnmpMessage::SetErrorIndex(int32_t value) {
    if (m_body)
        m_body->SetErrorIndex(value);
}

void CSnmpMessage::SetErrorStatus(int32_t value) {
    if (m_body)
        m_body->SetErrorStatus(value);
}

void CSnmpMessage::SetGenericType(int32_t value) {
    if (m_body)
        m_body->SetGenericType(value);
}

void CSnmpMessage::SetSpecificType(int32_t value) {
    if (m_body)
        m_body->SetSpecificType(value);
}

void CSnmpMessage::SetTimeStamp(int32_t value) {
    if (m_body)
        m_body->SetTimeStamp(value);
}

bool CSnmpMessage::SetAgentAddress(std::string_view text, std::string* error) {
    auto address = CSnmpIpAddress::FromText(text, error);
    if (!address)
        return false;
    if (m_body)
        m_body->SetAgentAddress(std::move(address));
    return true;
}

bool CSnmpMessage::SetEnterprise(std::string_view text, std::string* error) {
    auto enterprise = CSnmpOid::FromText(text, error);
    if (!enterprise)
        return false;
    if (m_body)
        m_body->SetEnterprise(std::move(enterprise));
    return true;
}

bool CSnmpMessage::AddV2TrapVarbinds(int32_t timeStamp, std::string_view enterprise,
                                     int32_t generic, int32_t specific, std::string* error) {
    if (m_tag != kPduTrapV2 && m_tag != kPduInformRequest)
        return true;
    std::string trapId = generic >= 0 && generic <= 5
                             ? StrFormat("%s%d", kStandardTraps, generic + 1)
                             : StrFormat("%.*s.0.%d", static_cast<int>(enterprise.size()),
                                         enterprise.data(), specific);
    auto trapOid = CSnmpOid::FromText(trapId, error);
    if (!trapOid)
        return false;
    std::vector<std::unique_ptr<CSnmpVarbind>> pair;
    pair.push_back(std::make_unique<CSnmpVarbind>(CSnmpOid::FromText(kSysUpTime, nullptr),
                                                  std::make_unique<CSnmpTimeTick>(timeStamp)));
    pair.push_back(std::make_unique<CSnmpVarbind>(CSnmpOid::FromText(kSnmpTrapOid, nullptr),
                                                  std::move(trapOid)));
    m_varbinds.Prepend(std::move(pair));
    return true;
}

std::optional<int32_t> CSnmpMessage::GetVersion() const {
    if (!m_version)
        return std::nullopt;
    return m_version->GetValue();
}

uint8_t CSnmpMessage::GetPduType() const {
    return m_body ? m_body->Tag() : 0xFF;
}

std::string CSnmpMessage::GetVarbindOid(size_t index) const {
    if (index < 1 || index > m_varbinds.Count())
        return "NULL";
    return m_varbinds.At(index - 1).Name().GetText();
}

std::string CSnmpMessage::GetVarbindType(size_t index) const {
    if (index < 1 || index > m_varbinds.Count())
        return "NULL";
    const CSnmpValue* value = m_varbinds.At(index - 1).Value();
    return value ? value->TypeName() : "NULL";
}

std::string CSnmpMessage::GetVarbindValue(size_t index) const {
    if (index < 1 || index > m_varbinds.Count())
        return "NULL";
    const CSnmpValue* value = m_varbinds.At(index - 1).Value();
    return value ? value->GetText() : "NULL";
}

size_t CSnmpMessage::PduContentSize() const {
    return m_body->ContentSize() + m_varbinds.EncodedSize();
}

size_t CSnmpMessage::ContentSize() const {
    size_t size = m_community->EncodedSize();
    if (m_version)
        size += m_version->EncodedSize();
    if (m_body)
        size += BerElementSize(PduContentSize());
    return size;
}

size_t CSnmpMessage::EncodedSize() const {
    return BerElementSize(ContentSize());
}

void CSnmpMessage::Encode(uint8_t*& cursor) const {
    *cursor++ = kBerSequence;
    EncodeBerLength(cursor, ContentSize());
    if (m_version)
        m_version->Encode(cursor);
    m_community->Encode(cursor);
    if (!m_body)
        return;
    *cursor++ = m_body->Tag();
    EncodeBerLength(cursor, PduContentSize());
    m_body->Encode(cursor);
    m_varbinds.Encode(cursor);
}

std::vector<uint8_t> CSnmpMessage::EncodeToBytes() const {
    std::vector<uint8_t> bytes(EncodedSize());
    uint8_t* cursor = bytes.data();
    Encode(cursor);
    assert(cursor == bytes.data() + bytes.size());
    return bytes;
}
