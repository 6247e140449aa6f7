#include "capture/PacketRows.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>

void CPacketRow::StampNow() {
    const auto now = std::chrono::system_clock::now();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const time_t seconds = static_cast<time_t>(milliseconds / 1000);
    wallClockTime = seconds;
    struct tm local {};
    localtime_r(&seconds, &local);
    timeOfDay = static_cast<int32_t>(
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + milliseconds % 1000);
}

int CPacketRows::Add(std::unique_ptr<CPacketRow> row) {
    if (!row)
        return -1;
    m_rows.push_back(std::move(row));
    return static_cast<int>(m_rows.size() - 1);
}

std::unique_ptr<CPacketRow> CPacketRows::RemoveHead() {
    if (m_rows.empty())
        return nullptr;
    std::unique_ptr<CPacketRow> row = std::move(m_rows.front());
    m_rows.pop_front();
    // A walk in progress keeps pointing at the same next row.
    if (m_position > 0)
        --m_position;
    return row;
}

void CPacketRows::RemoveRange(size_t first, size_t count) {
    if (first >= m_rows.size())
        return;
    const size_t last = first + std::min(count, m_rows.size() - first);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                 m_rows.begin() + static_cast<std::ptrdiff_t>(last));
    if (m_position > last)
        m_position -= last - first;
    else if (m_position > first)
        m_position = first;
}

void CPacketRows::RemoveAll() {
    m_rows.clear();
    m_position = 0;
}

const CPacketRow* CPacketRows::First() {
    m_position = 0;
    return Next();
}

const CPacketRow* CPacketRows::Next() {
    if (m_position >= m_rows.size())
        return nullptr;
    return m_rows[m_position++].get();
}
