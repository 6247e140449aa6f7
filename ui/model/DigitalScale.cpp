#include "ui/model/DigitalScale.h"

#include "platform/StrFormat.h"

#include <algorithm>
#include <cmath>

namespace {

int Trunc(double value) {
    return static_cast<int>(std::trunc(std::clamp(value, -1e9, 1e9)));
}

} // namespace

double CDigitalScale::ShownValue() const {
    double v = m_value / m_divisor;
    if (v > m_high)
        v = m_high;
    if (v < m_low)
        v = m_low;
    return v;
}

CDigitalScale::Picture CDigitalScale::Layout(int windowWidth, int windowHeight) const {
    Picture picture;
    const int w = std::max(0, windowWidth) / 2 * 2;
    const int h = std::max(0, windowHeight) / 2 * 2;
    picture.width = w;
    picture.height = h;
    if (m_orientation != kHorizontal && m_orientation != kVertical)
        return picture;
    picture.hasBand = true;
    const bool horizontal = m_orientation == kHorizontal;
    picture.horizontal = horizontal;
    const double v = ShownValue();
    const double step = (m_high - m_low) * 2.0 / m_divisions;
    const int f = horizontal ? w - 20 : h - 20;
    const double pitch = static_cast<double>(f) / m_divisions / 2.0;
    // A range whose top is not above its bottom has no span: the scale stands at its bottom.
    const double share = m_high > m_low ? (v - m_low) / (m_high - m_low) : 0.0;
    const int t = f / 2 - Trunc(f * share);
    if (horizontal) {
        picture.bands[0] = {{10, 10, 10 + w / 2 - 9, h - 10}, m_bandOuterColor, m_bandCentreColor};
        picture.bands[1] = {
            {w / 2, 10, w / 2 + w / 2 - 10, h - 10}, m_bandCentreColor, m_bandOuterColor};
        picture.pointers[0] = {{w / 2 - 5, w / 2 + 5, w / 2}, {2, 2, 10}};
        picture.pointers[1] = {{w / 2 - 5, w / 2 + 5, w / 2}, {h - 2, h - 2, h - 10}};
    } else {
        picture.bands[0] = {{10, 10, w - 10, 10 + h / 2 - 9}, m_bandOuterColor, m_bandCentreColor};
        picture.bands[1] = {
            {10, h / 2, w - 10, h / 2 + h / 2 - 10}, m_bandCentreColor, m_bandOuterColor};
        picture.pointers[0] = {{2, 2, 10}, {h / 2 - 5, h / 2 + 5, h / 2}};
        picture.pointers[1] = {{w - 2, w - 2, w - 10}, {h / 2 - 5, h / 2 + 5, h / 2}};
    }
    const int extent = horizontal ? w : h;
    for (int u = -2 * m_divisions; u <= 4 * m_divisions; ++u) {
        const int at = horizontal ? Trunc(u * pitch + 10 + t) : Trunc(u * pitch + 10 - t);
        if (at <= 10 || at >= extent - 10)
            continue;
        picture.ticks.push_back(horizontal ? Line{at, 10, at, 15} : Line{10, at, 15, at});
    }
    const int half = m_divisions / 2;
    for (int u = -half; u <= half + half; ++u) {
        const int at = horizontal ? Trunc(4 * u * pitch + 10 + t) : Trunc(4 * u * pitch + 10 - t);
        if (at > 10 && at < extent - 10)
            picture.ticks.push_back(horizontal ? Line{at, 10, at, 20} : Line{10, at, 20, at});
        const int number = Trunc(m_low + u * step);
        const std::string text = StrFormat("%d", number);
        if (horizontal) {
            const int left = Trunc(4 * u * pitch + 10 + t - 3.0 * static_cast<double>(text.size()));
            if (left > 12 && left < w - 20 && number >= 0)
                picture.labels.push_back({left, h / 2 - 5, text});
        } else {
            const int top = Trunc((h - 10) - (4 * u * pitch + 7) - t);
            if (top > 12 && top < h - 20)
                picture.labels.push_back({w / 2 - 5, top, text});
        }
    }
    return picture;
}
