#pragma once

#include "ui/model/ChartTypes.h"
#include "ui/model/GraphSettings.h"

#include <string>
#include <vector>

// The state of a bar meter: two columns of short strokes that light from the bottom up with
// the value, in the bar colour, or the warning or error colour once the value reaches that
// level, and the value written underneath. The control over it paints what Layout gives.
class CMeterBar {
public:
    // The lit position before any value: above every stroke, so none is lit.
    static constexpr int kNothingLit = 999;

    // A new value; false (nothing to repaint) when it is the value shown. With auto scaling a
    // value above the top doubles the top, once.
    bool SetValue(double value);
    void Clear() { SetValue(0.0); }
    // The client area's size; the lit position follows it.
    void SetClientSize(int width, int height);

    void SetLow(double low) { m_low = low; }
    void SetHigh(double high) { m_high = high; }
    void SetWarningLevel(double level) { m_warningLevel = level; }
    void SetErrorLevel(double level) { m_errorLevel = level; }
    void SetAutoScaling(bool on) { m_autoScaling = on; }
    void SetUnits(std::string units) { m_units = std::move(units); }
    void SetTitle(std::string title) { m_title = std::move(title); }
    void SetBackColor(ChartColor color) { m_backColor = color; }
    void SetBarColor(ChartColor color) { m_barColor = color; }
    void SetBarBackColor(ChartColor color) { m_barBackColor = color; }
    void SetWarningColor(ChartColor color) { m_warningColor = color; }
    void SetErrorColor(ChartColor color) { m_errorColor = color; }

    double GetValue() const { return m_value; }
    double GetLow() const { return m_low; }
    double GetHigh() const { return m_high; }
    double GetWarningLevel() const { return m_warningLevel; }
    double GetErrorLevel() const { return m_errorLevel; }
    bool GetAutoScaling() const { return m_autoScaling; }
    const std::string& GetUnits() const { return m_units; }
    const std::string& GetTitle() const { return m_title; }
    int GetLitPosition() const { return m_litPosition; }
    ChartColor GetBackColor() const { return m_backColor; }
    ChartColor GetBarColor() const { return m_barColor; }
    ChartColor GetBarBackColor() const { return m_barBackColor; }
    ChartColor GetWarningColor() const { return m_warningColor; }
    ChartColor GetErrorColor() const { return m_errorColor; }

    // The colour of lit strokes and of the text: error, warning or bar colour.
    ChartColor LevelColor() const;
    // The value as written under the bar.
    std::string ValueText() const;

    // The meter's own settings into `settings` (its file keeps the graph's fixed values), and
    // back.
    void CollectSettings(CGraphSettings& settings) const;
    void ApplySettings(const CGraphSettings& settings);

    struct Stroke {
        int y = 0;
        int leftX = 0;  // the left column's stroke, from here
        int rightX = 0; // the right column's
        int length = 0;
        ChartColor color = 0;
    };
    struct Picture {
        ChartRect panel; // inside the bevel
        std::vector<Stroke> strokes;
        ChartRect textBox;
        std::string text;
        ChartColor textColor = 0;
    };
    Picture Layout() const;

private:
    void PlaceLit();

    bool m_autoScaling = true;
    double m_low = 0.0;
    double m_high = 100.0;
    double m_value = 0.0;
    double m_warningLevel = 0.0;
    double m_errorLevel = 0.0;
    std::string m_units;
    std::string m_title;
    int m_litPosition = kNothingLit;
    int m_width = 0;
    int m_height = 0;
    ChartColor m_backColor = 0x000000;
    ChartColor m_barColor = 0x80FF80;
    ChartColor m_barBackColor = 0x006000;
    ChartColor m_warningColor = 0x00FFFF;
    ChartColor m_errorColor = 0x0000FF;
};

// Where `value` stands on the scale from `low` to `high`, as a share: (value - middle) / span.
// A scale whose top is not above its bottom has no span: a value above it is at the top, any
// other at the bottom (no division by zero).
double ScaleShareFromMiddle(double value, double low, double high);
