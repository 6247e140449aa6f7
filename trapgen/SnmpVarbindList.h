#pragma once

#include "trapgen/SnmpVarbind.h"

#include <memory>
#include <vector>

// The message's variable bindings in wire order; the list owns them.
class CSnmpVarbindList : public CSnmpObject {
public:
    void Append(std::unique_ptr<CSnmpVarbind> varbind);
    // Puts the bindings in front of the present ones, keeping their order.
    void Prepend(std::vector<std::unique_ptr<CSnmpVarbind>> varbinds);
    // Removes up to `count` bindings from the front.
    void RemoveFront(size_t count);

    size_t Count() const { return m_varbinds.size(); }
    const CSnmpVarbind& At(size_t index) const { return *m_varbinds[index]; }

    size_t EncodedSize() const override;
    void Encode(uint8_t*& cursor) const override;

private:
    size_t ContentSize() const;

    std::vector<std::unique_ptr<CSnmpVarbind>> m_varbinds;
};
