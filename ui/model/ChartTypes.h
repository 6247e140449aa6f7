#pragma once

#include <cstdint>
#include <deque>

// What the chart models share: a rectangle in a control's client coordinates, and the sample
// record of the scope and timeline charts.

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Stands for "no value" in a sample: the second series of a one-series timeline, and the
// previous sample before the first one.
inline constexpr double kNoPlotValue = 2147483647.0;

// One sample of one or two series.
struct PlotPoint {
    double one = 0.0;
    double two = kNoPlotValue;
};

// The samples of a value or a timeline, oldest first. Appending and trimming go through the
// functions below, which keep the "Plot Points Created" and "Plot Points Deleted" counters of
// the statistics dump.
using PlotPointList = std::deque<PlotPoint>;

void AppendPlotPoint(PlotPointList& list, PlotPoint point);
// Removes the oldest point when the list holds more than `limit`: one at most per call.
void TrimPlotPoints(PlotPointList& list, int limit);
// Deletes every point.
void ClearPlotPoints(PlotPointList& list);

// A COLORREF as the charts' tables write it: 0x00BBGGRR.
using ChartColor = uint32_t;

// The contrast of two colours as the eye sees it, from 1 (alike) to 21 (black on white).
double ColorContrast(ChartColor one, ChartColor two);
// `text` lightened towards white (on a dark `back`, darkened towards black on a light one)
// until a reader sees it against `back`: a series' pure blue marks its bars, but its legend
// and read-out in that blue are lost on black.
ChartColor ReadableTextColor(ChartColor text, ChartColor back);
