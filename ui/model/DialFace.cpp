#include "ui/model/DialFace.h"

#include "platform/StrFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

int TruncClamped(double value) {
    return static_cast<int>(std::trunc(std::clamp(value, -2e9, 2e9)));
}

} // namespace

void CDialFace::Create(int width, int height) {
    m_radius = std::max(std::min(height, width) / 2 - 5, 0);
    m_dial = {2, 2, 2 * m_radius - 2, m_radius + 24};
    m_centreX = m_radius;
    m_centreY = m_radius;
}

CDialFace::Picture CDialFace::Layout() const {
    Picture picture;
    ChartRect arc = m_dial;
    arc.bottom = 2 * (arc.bottom - 30);
    picture.arc = {arc.left - 2, arc.top - 2, arc.right + 2, arc.bottom + 2};
    picture.centreX = m_centreX;
    picture.centreY = m_centreY;
    // A scale whose top is not above its bottom has no span: the needle rests at one end.
    const double share =
        m_high > m_low ? (m_value - m_low) / (m_high - m_low) : (m_value > m_high ? 1.0 : 0.0);
    picture.needleDegrees = 180.0 - std::clamp(share, -1e6, 1e6) * 180.0;
    const double radians = picture.needleDegrees * std::numbers::pi / 180.0;
    const double reach = m_radius - 2;
    picture.needleX = m_centreX + TruncClamped(std::cos(radians) * reach);
    picture.needleY = m_centreY - TruncClamped(std::sin(radians) * reach);
    picture.fillSwept = m_value >= 1.0;
    picture.hatchRest = m_value < m_high;
    picture.textBox = {m_dial.left - 1, m_dial.bottom - 24 - 1, m_dial.right + 1,
                       m_dial.bottom + 1};
    picture.valueText = StrFormat("%d%s", TruncClamped(m_value), m_units.c_str());
    picture.lowText = StrFormat("%d", TruncClamped(m_low));
    picture.highText = StrFormat("%d", TruncClamped(m_high));
    return picture;
}
