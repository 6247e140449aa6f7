#pragma once

#include "ui/model/ChartTypes.h"

#include <string>
#include <vector>

// The state of a moving-scale read-out: a bevelled panel with a two-tone band, two pointers
// fixed at the band's centre and a scale of ticks and numbers that slides under them so that
// the value always stands at the centre. The control over it paints what Layout gives.
class CDigitalScale {
public:
    static constexpr int kHorizontal = 0;
    static constexpr int kVertical = 1;

    void SetRange(double low, double high) {
        m_low = low;
        m_high = high;
    }
    void SetValue(double value) { m_value = value; }
    void SetOrientation(int orientation) { m_orientation = orientation; }
    void SetFrameColors(ChartColor background, ChartColor highlight, ChartColor shadow) {
        m_backColor = background;
        m_highlightColor = highlight;
        m_shadowColor = shadow;
    }
    void SetBandColors(ChartColor outer, ChartColor centre) {
        m_bandOuterColor = outer;
        m_bandCentreColor = centre;
    }
    void SetMarkColors(ChartColor pointer, ChartColor tick) {
        m_pointerColor = pointer;
        m_tickColor = tick;
    }
    void SetLabelColor(ChartColor label) { m_labelColor = label; }

    double GetValue() const { return m_value; }
    double GetLow() const { return m_low; }
    double GetHigh() const { return m_high; }
    int GetOrientation() const { return m_orientation; }
    int GetDivisions() const { return m_divisions; }
    ChartColor GetBackColor() const { return m_backColor; }
    ChartColor GetHighlightColor() const { return m_highlightColor; }
    ChartColor GetShadowColor() const { return m_shadowColor; }
    ChartColor GetBandOuterColor() const { return m_bandOuterColor; }
    ChartColor GetBandCentreColor() const { return m_bandCentreColor; }
    ChartColor GetPointerColor() const { return m_pointerColor; }
    ChartColor GetTickColor() const { return m_tickColor; }
    ChartColor GetLabelColor() const { return m_labelColor; }

    // The value at the pointers: the value over the divisor, kept inside the range.
    double ShownValue() const;

    struct Line {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    struct Label {
        int x = 0;
        int y = 0;
        std::string text;
    };
    // One half of the band: a gradient from `from` at its start to `to` at its end.
    struct Band {
        ChartRect rect;
        ChartColor from = 0;
        ChartColor to = 0;
    };
    struct Triangle {
        int x[3] = {0, 0, 0};
        int y[3] = {0, 0, 0};
    };
    struct Picture {
        int width = 0; // the window's size, each rounded down to an even number
        int height = 0;
        bool horizontal = true;
        bool hasBand = false; // false for an orientation that is neither
        Band bands[2];
        Triangle pointers[2];
        std::vector<Line> ticks;
        std::vector<Label> labels;
    };
    // The picture for a window of this size.
    Picture Layout(int windowWidth, int windowHeight) const;

private:
    int m_divisions = 10;
    double m_divisor = 1.0;
    ChartColor m_backColor = 0xF0F0F0;
    ChartColor m_highlightColor = 0xFFFFFF;
    ChartColor m_shadowColor = 0x808080;
    ChartColor m_bandOuterColor = 0xC0C0C0;
    ChartColor m_bandCentreColor = 0xFFFFFF;
    ChartColor m_pointerColor = 0x0000C0;
    ChartColor m_tickColor = 0x000000;
    ChartColor m_labelColor = 0x800000;
    int m_orientation = kHorizontal;
    double m_low = 0.0;
    double m_high = 100.0;
    double m_value = 0.0;
};
