#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The report switches of the protocol layers: fifty values (fields 1 to 50) and a list of
// address texts. A layer reports its protocol faults only while its switch is 1. Every flow
// refers to the one process-wide record, DefaultPacketParameters, and never owns it.
class CPacketParameters {
public:
    static constexpr int kFieldCount = 50;
    // The fields that have readers.
    static constexpr int kIPReports = 1;
    static constexpr int kUDPReports = 5;
    static constexpr int kTCPReports = 8;
    static constexpr int kTPKTEmptyReports = 11;
    static constexpr int kICMPReports = 14;
    static constexpr int kRTCPReports = 19;
    static constexpr int kRASReports = 21;
    static constexpr int kFastStartReports = 23;

    CPacketParameters();

    // Field 1 to 50; 0 for any other number.
    int32_t Get(int field) const;
    void Set(int field, int32_t value);
    bool Reports(int field) const { return Get(field) == 1; }

    std::vector<std::string>& Addresses() { return m_addresses; }
    const std::vector<std::string>& Addresses() const { return m_addresses; }

private:
    std::array<int32_t, kFieldCount> m_fields{};
    std::vector<std::string> m_addresses;
};

extern CPacketParameters DefaultPacketParameters;
