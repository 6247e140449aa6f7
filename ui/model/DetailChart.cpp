#include "ui/model/DetailChart.h"

#include <algorithm>

CDetailChart::CDetailChart(const DetailChartSpec& spec, int pointLimit)
    : m_spec(spec), m_pointLimit(std::max(pointLimit, 1)) {}

void CDetailChart::AddPoint(double first, double second) {
    m_points.push_back({first, second});
    while (static_cast<int>(m_points.size()) > m_pointLimit)
        m_points.pop_front();
    ++m_version;
}

void CDetailChart::Reset() {
    if (m_points.empty())
        return;
    m_points.clear();
    ++m_version;
}

int DetailWidthUnit(int screenWidth) {
    if (screenWidth <= 800)
        return 45;
    if (screenWidth <= 1024)
        return 60;
    if (screenWidth <= 1150)
        return 100;
    if (screenWidth <= 1280)
        return 120;
    return 150;
}
