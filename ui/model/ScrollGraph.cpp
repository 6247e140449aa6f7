#include "ui/model/ScrollGraph.h"

#include "core/InstanceCounters.h"
#include "platform/StrFormat.h"
#include "ui/model/MeterBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

CPlotter::CPlotter() {
    BumpCounter(InstanceCounter::PlottersCreated);
}

CPlotter::CPlotter(const CPlotter& other) : x(other.x), y(other.y), value(other.value) {
    BumpCounter(InstanceCounter::PlottersCreated);
}

CPlotter::~CPlotter() {
    BumpCounter(InstanceCounter::PlottersDeleted);
}

void CScrollGraph::Create(int width, int height) {
    m_width = width;
    m_height = height;
    const int n = std::max(0, (width - 44) / 12);
    m_scaleArea = {12 * n + 2, 2, width - 2, height - 2};
    PlacePoint({0, 0, width, height}, m_start, true);
    // A new size keeps the line drawn so far going.
    if (m_points.empty())
        m_last = m_start;
}

ChartRect CScrollGraph::PlotRect() const {
    return {2, 8, m_width - (m_scaleArea.Width() + 2), m_height - 8};
}

void CScrollGraph::PlacePoint(const ChartRect& rect, CPlotter& point, bool first) const {
    point.x = first ? 0 : m_last.x + m_step;
    const double pixels = ScaleShareFromMiddle(point.value, m_low, m_high) * rect.Height();
    const double clamped = std::clamp(pixels, -1e9, 1e9);
    point.y = rect.Height() / 2 - static_cast<int>(std::trunc(clamped)) + 6;
}

void CScrollGraph::AddValue(double value) {
    if (std::isnan(value))
        return;
    if (m_autoScaling && value > m_high)
        SetHighValue(2.0 * m_high);
    const double v = m_high > m_low ? std::clamp(value, m_low, m_high) : m_low;
    m_lastValue = v;
    CPlotter point;
    point.value = v;
    if (static_cast<int64_t>(m_step) + m_scrollOffset > std::numeric_limits<int>::max() - 1) {
        m_scrollOffset = 0;
        m_last.x = 2;
        m_points.clear();
    }
    const ChartRect plot = PlotRect();
    PlacePoint(plot, point, m_points.empty());
    if (point.x - m_scrollOffset > plot.right && !m_points.empty()) {
        m_scrollOffset += m_step;
        m_points.pop_front();
    }
    m_last = point;
    m_points.push_back(point);
}

void CScrollGraph::SetHighValue(double high) {
    m_high = high;
    const ChartRect plot = PlotRect();
    m_last = m_start;
    bool first = true;
    for (CPlotter& point : m_points) {
        point.value = m_high > m_low ? std::clamp(point.value, m_low, m_high) : m_low;
        PlacePoint(plot, point, false);
        if (first)
            point.x = m_start.x;
        first = false;
        m_last = point;
    }
    m_scrollOffset = 0;
}

void CScrollGraph::Clear() {
    m_points.clear();
    m_lastValue = 0.0;
    m_scrollOffset = 0;
    m_start.value = 0.0;
    PlacePoint({0, 0, m_width, m_height}, m_start, true);
    m_last = m_start;
}

void CScrollGraph::SetStepSize(int step) {
    m_step = std::clamp(step, 1, kMaxStep);
}

std::string CScrollGraph::ScaleNumber(double value, double megaAbove, double kiloFrom) const {
    const char* suffix = "";
    if (value > megaAbove) {
        value /= 1000000.0;
        suffix = "m";
    } else if (value >= kiloFrom) {
        value /= 1000.0;
        suffix = "k";
    }
    if (m_high <= 10.0)
        return StrFormat("%.2f%s", value, suffix);
    if (m_high <= 50.0)
        return StrFormat("%.1f%s", value, suffix);
    return StrFormat("%.0f%s", value, suffix);
}

std::string CScrollGraph::TopText() const {
    return ScaleNumber(m_high, 1000000.0, 10000.0);
}

std::string CScrollGraph::MiddleText() const {
    return ScaleNumber((m_low + m_high) / 2.0, 1000000.0, 5000.0);
}

std::string CScrollGraph::BottomText() const {
    return ScaleNumber(m_low, 1000000.0, 1000.0);
}
