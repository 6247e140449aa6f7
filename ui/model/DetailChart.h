#pragma once

#include "ui/model/DetailPanelSets.h"

#include <cstdint>
#include <deque>

// The state of one timeline chart of a detail page: its caption, units and range, and the
// points it keeps (the oldest goes when the limit is reached). A point of a one-series chart
// passes kNoValue as its second value. The chart control paints from it.
class CDetailChart {
public:
    static constexpr double kNoValue = 2147483647.0;

    struct Point {
        double first = 0;
        double second = kNoValue;
    };

    CDetailChart(const DetailChartSpec& spec, int pointLimit);

    const DetailChartSpec& GetSpec() const { return m_spec; }
    int GetPointLimit() const { return m_pointLimit; }
    const std::deque<Point>& GetPoints() const { return m_points; }

    void AddPoint(double first, double second = kNoValue);
    void Reset();
    uint64_t GetVersion() const { return m_version; }

private:
    DetailChartSpec m_spec;
    int m_pointLimit;
    std::deque<Point> m_points;
    uint64_t m_version = 0;
};

// How many points a chart keeps: half the width unit of the screen width (45 up to 800 pixels,
// 60 up to 1024, 100 up to 1150, 120 up to 1280, else 150); the registration charts keep the
// whole unit.
int DetailWidthUnit(int screenWidth);
