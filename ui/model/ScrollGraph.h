#pragma once

#include "ui/model/ChartTypes.h"

#include <cstdint>
#include <deque>
#include <string>

// One point of a scrolling line graph: where it stands in client pixels and the value it
// shows. Each one made and each one destroyed bumps the "Plotters Created" and "Plotters
// Deleted" counters of the statistics dump.
class CPlotter {
public:
    CPlotter();
    CPlotter(const CPlotter& other);
    CPlotter& operator=(const CPlotter& other) = default;
    virtual ~CPlotter();

    int x = 0;
    int y = 0;
    double value = 0.0;
};

// The state of a strip chart: each value adds a point `step` pixels right of the last, joined
// by a line; once the line reaches the plot's right edge every value scrolls the picture one
// step left and drops the oldest point. A fixed grid behind it and three scale numbers at the
// right. The control over it paints what it holds.
class CScrollGraph {
public:
    static constexpr int kMaxStep = 20;

    // The control's size (at creation, and when it changes): the scale column at the right,
    // the start point.
    void Create(int width, int height);
    void AddValue(double value);
    // Removes every point; the line starts again at the left.
    void Clear();
    // A new top: every stored point is clamped to the new scale and placed again.
    void SetHighValue(double high);
    // A new bottom for the points to come; those drawn keep their places.
    void SetLowValue(double low) { m_low = low; }
    // 0 becomes 1, above 20 becomes 20.
    void SetStepSize(int step);
    void SetAutoScaling(bool on) { m_autoScaling = on; }
    void SetLineColor(ChartColor color) { m_lineColor = color; }
    void SetGridColor(ChartColor color) { m_gridColor = color; }
    void SetBackColor(ChartColor color) { m_backColor = color; }

    double GetLow() const { return m_low; }
    double GetHigh() const { return m_high; }
    double GetLastValue() const { return m_lastValue; }
    int GetStepSize() const { return m_step; }
    bool GetAutoScaling() const { return m_autoScaling; }
    int GetScrollOffset() const { return m_scrollOffset; }
    ChartColor GetLineColor() const { return m_lineColor; }
    ChartColor GetGridColor() const { return m_gridColor; }
    ChartColor GetBackColor() const { return m_backColor; }
    const std::deque<CPlotter>& Points() const { return m_points; }
    const CPlotter& LastPoint() const { return m_last; }
    ChartRect ScaleArea() const { return m_scaleArea; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Where the points are placed: the client area less 8 pixels at top and bottom, from x 2
    // to the scale column.
    ChartRect PlotRect() const;

    // The scale's three numbers, top (high), middle and bottom (low).
    std::string TopText() const;
    std::string MiddleText() const;
    std::string BottomText() const;

    // Only for tests: as if `offset` pixels had scrolled already.
    void SetScrollOffsetForTest(int offset) { m_scrollOffset = offset; }

private:
    void PlacePoint(const ChartRect& rect, CPlotter& point, bool first) const;
    std::string ScaleNumber(double value, double megaAbove, double kiloFrom) const;

    bool m_autoScaling = true;
    ChartRect m_scaleArea;
    int m_width = 0;
    int m_height = 0;
    CPlotter m_start;
    CPlotter m_last;
    std::deque<CPlotter> m_points;
    double m_low = 0.0;
    double m_high = 100.0;
    double m_lastValue = 0.0;
    int m_step = 2;
    int m_scrollOffset = 0;
    ChartColor m_lineColor = 0x80FF80;
    ChartColor m_gridColor = 0x008000;
    ChartColor m_backColor = 0x000000;
};
