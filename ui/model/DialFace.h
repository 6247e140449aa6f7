#pragma once

#include "ui/model/ChartTypes.h"

#include <string>

// The state of a semicircular dial: a needle from the hub that points left at the scale's
// bottom and right at its top, the swept sector filled, the rest hatched, and the value, low
// and high written under it. The control over it paints what Layout gives.
class CDialFace {
public:
    // The control's rectangle at creation: the dial's radius, centre and rectangle follow, and
    // the size the window takes.
    void Create(int width, int height);

    void SetValue(double value) { m_value = value; }
    void SetLow(double low) { m_low = low; }
    void SetHigh(double high) { m_high = high; }
    void SetUnits(std::string units) { m_units = std::move(units); }
    void SetFaceColor(ChartColor color) { m_faceColor = color; }
    void SetFrameColor(ChartColor color) { m_frameColor = color; }
    void SetFillColor(ChartColor color) { m_fillColor = color; }

    double GetValue() const { return m_value; }
    double GetLow() const { return m_low; }
    double GetHigh() const { return m_high; }
    int GetRadius() const { return m_radius; }
    ChartRect GetDialRect() const { return m_dial; }
    int GetWindowWidth() const { return m_dial.Width() + 4; }
    int GetWindowHeight() const { return m_dial.Height() + 4; }
    ChartColor GetFaceColor() const { return m_faceColor; }
    ChartColor GetFrameColor() const { return m_frameColor; }
    ChartColor GetFillColor() const { return m_fillColor; }

    struct Picture {
        ChartRect arc; // the outline's circle; its upper half is drawn
        int centreX = 0;
        int centreY = 0;
        double needleDegrees = 180.0; // counter-clockwise from the positive x axis
        int needleX = 0;
        int needleY = 0;
        bool fillSwept = false; // the sector left of the needle, from a value of 1 on
        bool hatchRest = false; // the sector right of it, below the top
        ChartRect textBox;
        std::string valueText;
        std::string lowText;
        std::string highText;
    };
    Picture Layout() const;

private:
    double m_low = 0.0;
    double m_high = 100.0;
    double m_value = 0.0;
    std::string m_units;
    ChartColor m_faceColor = 0x000000;
    ChartColor m_frameColor = 0x006000;
    ChartColor m_fillColor = 0x80FF80;
    int m_radius = 0;
    int m_centreX = 0;
    int m_centreY = 0;
    ChartRect m_dial;
};
