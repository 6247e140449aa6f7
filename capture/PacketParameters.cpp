#include "capture/PacketParameters.h"

CPacketParameters DefaultPacketParameters;

namespace {

// Fields 31 and 32 were never given a start value; they start at 0 here.
constexpr std::array<int32_t, CPacketParameters::kFieldCount> kDefaults{
    1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1,    0, 0, 1, 0, 1, 0, 1, 0, 1,
    0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 9999, 0, 0, 0, 0, 0, 5, 0, 0, 0};

} // namespace

CPacketParameters::CPacketParameters() : m_fields(kDefaults) {}

int32_t CPacketParameters::Get(int field) const {
    if (field < 1 || field > kFieldCount)
        return 0;
    return m_fields[static_cast<size_t>(field - 1)];
}

void CPacketParameters::Set(int field, int32_t value) {
    if (field < 1 || field > kFieldCount)
        return;
    m_fields[static_cast<size_t>(field - 1)] = value;
}
