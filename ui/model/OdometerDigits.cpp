#include "ui/model/OdometerDigits.h"

#include "platform/StrFormat.h"

#include <algorithm>

void CCounterDigit::ShowDigit(int digit) {
    m_dirty = true;
    if (digit < 0)
        digit = 0;
    if (digit >= kBlank) {
        m_blank = true;
        m_target = 0;
        m_shown = 0;
        return;
    }
    m_target = digit;
    // Counting up starts from the blank image anyway; the cell is not blank once it got there.
    if (m_mode == kCountUp)
        m_blank = false;
}

void CCounterDigit::Roll(int digit, std::vector<Frame>& frames) const {
    for (int image = 0; image < kImagesPerStrip; ++image)
        frames.push_back({digit, image});
}

std::vector<CCounterDigit::Frame> CCounterDigit::Paint() {
    std::vector<Frame> frames;
    if (!m_dirty) {
        frames.push_back(m_blank ? Frame{kBlank, 0} : Resting(m_shown));
        return frames;
    }
    if (m_mode == kCountUp) {
        frames.push_back({kBlank, 0});
        if (!m_firstPaint)
            for (int digit = 0; digit < m_target; ++digit)
                Roll(digit, frames);
        if (!m_blank)
            frames.push_back(Resting(m_target));
    } else if (m_blank && m_target == 0) {
        frames.push_back({kBlank, 0});
    } else {
        if (m_blank) {
            frames.push_back({kBlank, 0});
            m_blank = false;
        } else {
            frames.push_back(Resting(m_shown));
        }
        if (m_target != m_shown) {
            // Up from the digit shown, through 9 and 0 when the target is below it.
            for (int digit = std::max(m_shown, 0); digit != m_target; digit = (digit + 1) % 10)
                Roll(digit, frames);
        }
        frames.push_back(Resting(m_target));
    }
    m_shown = m_target;
    m_firstPaint = false;
    m_dirty = false;
    return frames;
}

COdometerDigits::COdometerDigits(int cells)
    : m_cells(static_cast<size_t>(std::clamp(cells, 0, kMaxCells))) {}

bool COdometerDigits::ShowNumber(int number) {
    if (number == 0)
        return true;
    const std::string text = StrFormat("%d", number);
    if (text.size() > m_cells.size())
        return false;
    m_number = number;
    // The last character is the least significant digit, for the rightmost cell.
    for (size_t i = 0; i < text.size(); ++i)
        m_cells[i].ShowDigit(text[text.size() - 1 - i] - '0');
    return true;
}

void COdometerDigits::Clear() {
    m_number = 0;
    for (CCounterDigit& cell : m_cells)
        cell.ShowDigit(CCounterDigit::kBlank);
}

void COdometerDigits::SetMode(int mode) {
    m_mode = mode;
    for (CCounterDigit& cell : m_cells)
        cell.SetMode(mode);
}
