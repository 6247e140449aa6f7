#pragma once

#include "ui/model/ChartTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The state of one scope chart: labelled values drawn as bars with a value axis or as a pie
// with percentage labels, the scale that grows with the values and decays to the recent peak,
// a short history of every value, and the hit test of a click. The control over it paints what
// the layouts below give and runs the drill-down between the charts of one family; each value
// may name a child chart that shows its breakdown.
class CScopeChart {
public:
    // Style bits.
    static constexpr int kBars = 1;
    static constexpr int kPie = 2;

    struct Value {
        std::string name;
        CScopeChart* child = nullptr; // not owned
        PlotPointList history;
        double value = 0.0;
    };

    CScopeChart();
    ~CScopeChart();
    CScopeChart(const CScopeChart&) = delete;
    CScopeChart& operator=(const CScopeChart&) = delete;

    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }

    // Schemes 0 to 2 replace the colours, 3 to 13 append theirs, any other does nothing.
    void SetColorScheme(int scheme);
    void AddColor(ChartColor color) { m_colors.push_back(color); }
    void ClearColors() { m_colors.clear(); }
    // Colour i modulo the count; 0 without colours.
    ChartColor GetColor(int index) const;
    const std::vector<ChartColor>& GetColors() const { return m_colors; }

    int GetStyle() const { return m_style; }
    void SetStyle(int style) { m_style = style; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    const std::string& GetUnits() const { return m_units; }
    void SetUnits(std::string units) { m_units = std::move(units); }
    const std::string& GetTitleSuffix() const { return m_titleSuffix; }
    void SetTitleSuffix(std::string suffix) { m_titleSuffix = std::move(suffix); }
    int GetHistoryLength() const { return m_historyLength; }
    void SetHistoryLength(int length) { m_historyLength = length; }
    double GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(double scale) { m_timeScale = scale; }

    // A new value; a child chart gets this chart as the one it returns to.
    Value& AddValue(double value, std::string name, CScopeChart* child = nullptr);
    // False for an index outside the values.
    bool SetValue(int index, double value, const std::string* name = nullptr);
    bool SetValue(int index, int64_t value) { return SetValue(index, static_cast<double>(value)); }
    bool RemoveValue(int index);
    // Every value to 0, the children's too, then the peak cleared; the scale stays.
    void ResetValues();
    void ClearPeak();
    // A right-click beside every value: the pie and the bars alternate, a new period begins.
    void TogglePieAndBars();
    // The peak and the period start over (the family is shown or hidden, or switched from).
    void StartPeriod();

    int GetCount() const { return static_cast<int>(m_values.size()); }
    const Value& GetValueAt(int index) const { return *m_values[static_cast<size_t>(index)]; }
    Value& GetValueAt(int index) { return *m_values[static_cast<size_t>(index)]; }
    double GetTotal() const { return m_total; }
    double GetPeak() const { return m_peak; }
    int GetShownPeakIndex() const { return m_shownPeakIndex; }
    int64_t GetPeriodCounter() const { return m_periodCounter; }
    void SetPeriodCounter(int64_t count) { m_periodCounter = count; }
    int GetSelected() const { return m_selected; }
    void SetSelected(int index) { m_selected = index; }
    CScopeChart* GetBackLink() const { return m_backLink; }
    void SetBackLink(CScopeChart* chart) { m_backLink = chart; }

    // Told of every value set: the open timeline follows one value. Told when the values were
    // reset: the open timeline starts over.
    void SetValueHandler(std::function<void(int index, double value)> handler) {
        m_valueHandler = std::move(handler);
    }
    void SetResetHandler(std::function<void()> handler) { m_resetHandler = std::move(handler); }

    // The scale falls to the period's peak once ten updates of value 0 went by since the last
    // decay; both drawings run it first.
    void DecayScale();

    // The top of the value axis: the scale rounded up at its first digit; 1.0 below 1.0.
    double AxisTop() const;
    // 2 decimals below 1, 1 below 10, none from 10 up; ',' between thousands.
    static std::string FormatNumber(double value);
    // The text of the title's second line, or empty.
    std::string ActivityText() const;
    // The paint's text in place of the picture when the chart cannot draw; empty when it can.
    std::string ProblemText() const;
    // The value name as the notification to the parent carries it (at most 61 bytes).
    static std::string NotifyName(const std::string& name);

    struct Bar {
        ChartRect rect;
        ChartRect numberBox;
        ChartRect nameBox;
        std::string number;
        std::string name;
        int colorIndex = 0;
        bool selected = false;
    };
    struct BarsPicture {
        ChartRect plot;
        double axisTop = 1.0;
        std::string topLabel;
        std::string halfLabel;
        std::vector<Bar> bars;
        bool peakMarker = false;
        int markerY = 0;
        int markerColorIndex = 0;
        std::string markerLabel;
    };
    // The bars on a client area of width x height.
    BarsPicture LayoutBars(int width, int height) const;

    struct Slice {
        double startAngle = 0.0; // radians, counter-clockwise from 3 o'clock
        double sweep = 0.0;
        bool labelled = false;
        int colorIndex = 0;
        int leaderX1 = 0, leaderY1 = 0, leaderX2 = 0, leaderY2 = 0, endX = 0;
        ChartRect labelBox;
        std::string label;
        bool selected = false;
    };
    struct PiePicture {
        bool drawn = false; // nothing is drawn while the total is (almost) 0
        int centerX = 0;
        int centerY = 0;
        int radius = 0;
        std::vector<Slice> slices;
    };
    PiePicture LayoutPie(int width, int height) const;

    // The value under a point of the client area, or -1.
    int HitTest(int x, int y, int width, int height) const;

private:
    static void SpreadPieLabels(PiePicture& picture);

    std::string m_title;
    std::vector<std::unique_ptr<Value>> m_values;
    std::vector<ChartColor> m_colors;
    int m_selected = -1;
    double m_scale = 5.0;
    double m_total = 0.0;
    int m_style = kPie;
    int m_periodPeakIndex = 0;
    int m_shownPeakIndex = -1;
    std::string m_units;
    int64_t m_periodCounter = 0;
    std::string m_titleSuffix;
    int m_historyLength = 120;
    double m_timeScale = 1.0;
    double m_peak = 0.0;
    CScopeChart* m_backLink = nullptr;
    std::function<void(int, double)> m_valueHandler;
    std::function<void()> m_resetHandler;
};
