#include "ui/model/MeterBar.h"

#include "platform/StrFormat.h"

#include <cmath>

double ScaleShareFromMiddle(double value, double low, double high) {
    if (!(high > low))
        return value > high ? 0.5 : -0.5;
    return (value - (low + high) / 2.0) / (high - low);
}

bool CMeterBar::SetValue(double value) {
    if (value == m_value || std::isnan(value))
        return false;
    if (m_autoScaling && value > m_high)
        m_high *= 2.0;
    m_value = value;
    PlaceLit();
    return true;
}

void CMeterBar::SetClientSize(int width, int height) {
    m_width = width;
    m_height = height;
    if (m_litPosition != kNothingLit)
        PlaceLit();
}

void CMeterBar::PlaceLit() {
    const double offset = ScaleShareFromMiddle(m_value, m_low, m_high) * (m_height - 34);
    // Beyond the int range the bar is either full or empty anyway.
    const double clamped = std::fmax(std::fmin(offset, 1e9), -1e9);
    m_litPosition = (m_height - 14) / 2 - static_cast<int>(std::trunc(clamped));
}

ChartColor CMeterBar::LevelColor() const {
    if (m_errorLevel > 0.0 && m_errorLevel <= m_value)
        return m_errorColor;
    if (m_warningLevel > 0.0 && m_warningLevel <= m_value)
        return m_warningColor;
    return m_barColor;
}

std::string CMeterBar::ValueText() const {
    const double v = m_value;
    const char* u = m_units.c_str();
    if (v == 0.0)
        return "0.0";
    if (v >= 1000000.0)
        return StrFormat("%.2fm%s", v / 1000000.0, u);
    if (v >= 10000.0)
        return StrFormat("%.2fk%s", v / 1000.0, u);
    if (v <= 50.0)
        return StrFormat("%.1f%s", v, u);
    if (m_high <= 10.0)
        return StrFormat("%.2f%s", v, u);
    return StrFormat("%d%s", static_cast<int>(v), u);
}

void CMeterBar::CollectSettings(CGraphSettings& settings) const {
    settings.title = m_title;
    settings.label = m_units;
    settings.stepSize = 5;
    settings.graphBackColor = 0x000000;
    settings.gridColor = 0x008000;
    settings.lineColor = 0x80FF80;
    settings.autoScaling = m_autoScaling;
    settings.lowValue = m_low;
    settings.highValue = m_high;
    settings.warningLevel = m_warningLevel;
    settings.errorLevel = m_errorLevel;
    settings.meterBackColor = m_backColor;
    settings.barColor = m_barColor;
    settings.barBackColor = m_barBackColor;
    settings.warningColor = m_warningColor;
    settings.errorColor = m_errorColor;
}

void CMeterBar::ApplySettings(const CGraphSettings& settings) {
    m_title = settings.title;
    m_units = settings.label;
    m_autoScaling = settings.autoScaling;
    m_backColor = settings.meterBackColor;
    m_barColor = settings.barColor;
    m_barBackColor = settings.barBackColor;
    m_warningColor = settings.warningColor;
    m_errorColor = settings.errorColor;
    m_warningLevel = settings.warningLevel;
    m_errorLevel = settings.errorLevel;
    m_low = settings.lowValue;
    m_high = settings.highValue;
    if (m_litPosition != kNothingLit)
        PlaceLit();
}

CMeterBar::Picture CMeterBar::Layout() const {
    Picture picture;
    // Inside the two-pixel sunken bevel.
    picture.panel = {2, 2, m_width - 2, m_height - 2};
    const int w = picture.panel.Width();
    const int h = picture.panel.Height();
    const ChartColor lit = LevelColor();
    for (int y = 10; y < h - 24; y += 3) {
        Stroke stroke;
        stroke.y = y;
        stroke.leftX = w / 4 - 1;
        stroke.rightX = w / 2 + 1;
        stroke.length = w / 4;
        stroke.color = y > m_litPosition ? lit : m_barBackColor;
        picture.strokes.push_back(stroke);
    }
    const ChartRect& p = picture.panel;
    picture.textBox = {p.left - 2, p.bottom - 24 - 2, p.right + 2, p.bottom + 2};
    picture.text = ValueText();
    picture.textColor = lit;
    return picture;
}
