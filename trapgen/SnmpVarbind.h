#pragma once

#include "trapgen/SnmpOid.h"

#include <memory>

// One variable binding: a name and a value; a binding without a value is sent as NULL.
class CSnmpVarbind : public CSnmpObject {
public:
    CSnmpVarbind(std::unique_ptr<CSnmpOid> name, std::unique_ptr<CSnmpValue> value);

    const CSnmpOid& Name() const { return *m_name; }
    const CSnmpValue* Value() const { return m_value.get(); }

    size_t EncodedSize() const override;
    void Encode(uint8_t*& cursor) const override;

private:
    size_t ContentSize() const;

    std::unique_ptr<CSnmpOid> m_name;
    std::unique_ptr<CSnmpValue> m_value;
};
