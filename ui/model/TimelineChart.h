#pragma once

#include "ui/model/ChartTypes.h"

#include <string>
#include <vector>

// The state of one strip chart of one or two series over its last samples: the range that
// widens when a sample nears the top and can be fitted to the data, the kept samples (its own
// list, trimmed to the point limit, or a scope value's history that it only reads), the style
// and the texts around the plot. The control over it paints what Layout gives.
class CTimelineChart {
public:
    static constexpr int kLines = 0;
    static constexpr int kBars = 1;
    static constexpr int kStackedBars = 2;
    static constexpr int kPointWidth = 4;
    // The height of a line of the legends and read-outs.
    static constexpr int kTextLine = 16;

    CTimelineChart();
    ~CTimelineChart();
    CTimelineChart(const CTimelineChart&) = delete;
    CTimelineChart& operator=(const CTimelineChart&) = delete;

    // Adds a sample (two = kNoPlotValue for a one-series timeline); a sample below 0 counts as
    // 0. Returns the newest first value before this one.
    double AddPoint(double one, double two = kNoPlotValue);
    void SetRange(double low, double high, int decimals);
    void ApplyRange(double low, double high);
    void SetPointLimit(int limit);
    void SetScale(double scale) { m_timeScale = scale == 0.0 ? 1.0 : scale; }
    void SetStyle(int style) { m_style = style; }
    void SetAutoRescale(bool on) { m_autoRescale = on; }
    void SetUnits(std::string units) { m_units = std::move(units); }
    void SetTimeCaption(std::string caption) { m_timeCaption = std::move(caption); }
    void SetTitle(std::string legend) { m_firstLegend = std::move(legend); }
    void SetSubtitle(std::string legend) { m_secondLegend = std::move(legend); }
    void SetLineColor(ChartColor color) { m_firstColor = color; }
    void SetFillColor(ChartColor color) { m_secondColor = color; }
    void SetCaption(std::string caption) { m_caption = std::move(caption); }
    // Reads another's list from now on (a scope value's history); null goes back to none.
    void SetPointList(const PlotPointList* list);
    // Starts over: no samples (a borrowed list is left alone).
    void Reset();
    // The range fitted to the stored samples; true when it changed.
    bool FitToData();
    // The fit box: fits, or goes back to the wider of the range and the first range.
    void ToggleFit();
    // A right-click: the next style.
    void CycleStyle();
    // The client area's size (a resize): the plot's height scales the values.
    void SetClientSize(int width, int height);

    int GetStyle() const { return m_style; }
    int GetPointLimit() const { return m_pointLimit; }
    int GetPointCount() const { return m_pointCount; }
    double GetLow() const { return m_low; }
    double GetHigh() const { return m_high; }
    double GetDataLow() const { return m_dataLow; }
    double GetDataHigh() const { return m_dataHigh; }
    bool IsFitted() const { return m_fitted; }
    double GetCurrentOne() const { return m_currentOne; }
    double GetCurrentTwo() const { return m_currentTwo; }
    const PlotPointList& Points() const { return m_list ? *m_list : m_points; }
    bool OwnsPoints() const { return m_list == nullptr; }
    const std::string& GetCaption() const { return m_caption; }
    const std::string& GetFirstLegend() const { return m_firstLegend; }
    const std::string& GetSecondLegend() const { return m_secondLegend; }
    const std::string& GetUnits() const { return m_units; }
    ChartColor GetFirstColor() const { return m_firstColor; }
    ChartColor GetSecondColor() const { return m_secondColor; }
    ChartColor GetAxisColor() const { return m_axisColor; }
    ChartColor GetBackColor() const { return m_backColor; }

    // One drawn sample: a bar (or a line's end) for each series present.
    struct Column {
        int x0 = 0; // the previous sample's column
        int x1 = 0; // this sample's column
        int y0One = 0, yOne = 0;
        bool hasTwo = false;
        int y0Two = 0, yTwo = 0;
    };
    struct Picture {
        ChartRect client;
        ChartRect plot;
        std::string highLabel;
        std::string lowLabel;
        std::string timeLeftLabel; // "-120"
        std::string timeCaption;
        std::string readOutOne;
        std::string readOutTwo; // empty without a second legend
        ChartRect readOutOneBox;
        ChartRect readOutTwoBox;
        // Right of the plot, right-aligned: the second legend on the plot's bottom line, the
        // first above it; the read-outs stay clear of them.
        ChartRect firstLegendBox;
        ChartRect secondLegendBox;
        // The legends' and read-outs' colours, readable on the background.
        ChartColor firstTextColor = 0;
        ChartColor secondTextColor = 0;
        std::vector<Column> columns;
        ChartRect fitBox;
        ChartRect closeBox;
    };
    Picture Layout() const;

    static ChartRect FitBox() { return {0, 0, 13, 13}; }
    ChartRect CloseBox() const { return {m_width - 13, 0, m_width, 13}; }

private:
    bool TrackRange(double one, double two);
    int ToY(double value, const ChartRect& plot) const;
    std::string Number(double value) const;

    PlotPointList m_points;
    const PlotPointList* m_list = nullptr; // borrowed, when set
    int m_decimals = 0;
    std::string m_timeCaption = "Seconds";
    std::string m_units;
    std::string m_caption;
    ChartColor m_backColor = 0x000000;
    ChartColor m_axisColor = 0xFFFF00;
    ChartColor m_firstColor = 0xFFFF00;
    ChartColor m_secondColor = 0x00FF00;
    double m_currentOne = kNoPlotValue;
    double m_currentTwo = kNoPlotValue;
    double m_timeScale = 1.0;
    int m_style = kBars;
    double m_low = 0.0;
    double m_high = 100.0;
    double m_span = 100.0;
    double m_initialLow = 0.0;
    double m_initialHigh = 100.0;
    double m_dataLow = 100.0;
    double m_dataHigh = 0.0;
    int m_width = 0;
    int m_height = 0;
    int m_scalingHeight = 0;
    bool m_fitted = false;
    int m_pointCount = 0;
    int m_pointLimit = 10;
    int m_fixedPointLimit = -1;
    std::string m_firstLegend;
    std::string m_secondLegend;
    bool m_autoRescale = true;
};
