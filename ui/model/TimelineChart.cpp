#include "ui/model/TimelineChart.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

bool Present(double value) {
    return value != kNoPlotValue;
}

// A sample the plot can show: below 0, or not a number, it counts as 0.
double Clamped(double value) {
    if (value == kNoPlotValue)
        return value;
    if (!std::isfinite(value) || value < 0.0)
        return 0.0;
    return value;
}

} // namespace

CTimelineChart::CTimelineChart() = default;

CTimelineChart::~CTimelineChart() {
    ClearPlotPoints(m_points);
}

double CTimelineChart::AddPoint(double one, double two) {
    one = Clamped(one);
    two = Clamped(two);
    const double previous = m_currentOne;
    m_currentOne = one;
    m_currentTwo = two;
    const bool changed = TrackRange(one, two);
    if (m_autoRescale && m_pointLimit > 0 && m_pointCount >= m_pointLimit &&
        m_pointCount % m_pointLimit == 0) {
        FitToData();
    } else if (OwnsPoints()) {
        // A refitting call trims nothing, so the list can hold one point more after each
        // refit: every other call takes it back to the window, or a long run would grow it
        // by one point per window for good.
        const int limit = std::max(m_pointLimit, 0);
        while (static_cast<int>(m_points.size()) > limit)
            TrimPlotPoints(m_points, limit);
    }
    if (changed) {
        if (m_high / 1.1 <= m_dataHigh) {
            m_high = m_dataHigh * 1.2;
            ApplyRange(m_low, m_high);
        }
        if (m_low > m_dataLow) {
            m_low = m_dataLow > 0.0 ? m_dataLow / 1.2 : m_dataLow * 1.2;
            ApplyRange(m_low, m_high);
        }
    }
    if (OwnsPoints())
        AppendPlotPoint(m_points, PlotPoint{one, two});
    ++m_pointCount;
    return previous;
}

void CTimelineChart::SetRange(double low, double high, int decimals) {
    m_decimals = std::clamp(decimals, 0, 6);
    ApplyRange(low, high);
    m_initialLow = low;
    m_initialHigh = high;
}

void CTimelineChart::ApplyRange(double low, double high) {
    m_low = low;
    m_high = high;
    m_span = high - low;
}

void CTimelineChart::SetPointLimit(int limit) {
    m_fixedPointLimit = limit;
    m_pointLimit = limit;
}

void CTimelineChart::SetPointList(const PlotPointList* list) {
    if (OwnsPoints())
        ClearPlotPoints(m_points);
    m_list = list;
}

void CTimelineChart::Reset() {
    m_pointCount = 0;
    if (OwnsPoints())
        ClearPlotPoints(m_points);
    m_currentOne = kNoPlotValue;
    m_currentTwo = kNoPlotValue;
}

bool CTimelineChart::TrackRange(double one, double two) {
    const double lowBefore = m_dataLow;
    const double highBefore = m_dataHigh;
    const auto widen = [this](double value) {
        if (!Present(value))
            return;
        m_dataLow = std::min(m_dataLow, value);
        m_dataHigh = std::max(m_dataHigh, value);
    };
    switch (m_style) {
    case kLines:
    case kBars:
        widen(one);
        widen(two);
        break;
    case kStackedBars:
        for (const double value : {one, two})
            if (Present(value))
                m_dataLow = std::min(m_dataLow, value);
        if (Present(one) && Present(two)) {
            m_dataHigh = std::max(m_dataHigh, one + two);
        } else {
            for (const double value : {one, two})
                if (Present(value))
                    m_dataHigh = std::max(m_dataHigh, value);
        }
        break;
    default:
        break;
    }
    return m_dataLow != lowBefore || m_dataHigh != highBefore;
}

bool CTimelineChart::FitToData() {
    m_dataLow = m_high;
    m_dataHigh = m_low;
    for (const PlotPoint& point : Points())
        TrackRange(point.one, point.two);
    if (m_high / 1.2 == m_dataHigh)
        return false;
    m_high = m_dataHigh > 0.0 ? m_dataHigh * 1.2 : 5.0;
    if (m_high > m_low) {
        m_span = m_high - m_low;
        m_fitted = true;
        return true;
    }
    return false;
}

void CTimelineChart::ToggleFit() {
    if (m_pointCount <= 0 && Points().empty())
        return;
    if (!m_fitted) {
        FitToData();
        m_fitted = true;
        return;
    }
    ApplyRange(std::min(m_low, m_initialLow), std::max(m_high, m_initialHigh));
    m_fitted = false;
}

void CTimelineChart::CycleStyle() {
    if (!m_secondLegend.empty())
        m_style = m_style == kBars ? kLines : m_style == kLines ? kStackedBars : kBars;
    else
        m_style = m_style == kBars ? kLines : m_style == kLines ? kBars : m_style == 2 ? 0 : kBars;
}

void CTimelineChart::SetClientSize(int width, int height) {
    m_width = width;
    m_height = height;
    m_scalingHeight = height - 35;
    const int plotWidth = (width - 10) - 20;
    m_pointLimit =
        m_fixedPointLimit != -1 ? m_fixedPointLimit : std::max(plotWidth / kPointWidth, 1);
}

int CTimelineChart::ToY(double value, const ChartRect& plot) const {
    // A span of 0 (a range not set yet) puts every sample on the axis.
    const double perUnit = m_span > 0.0 ? m_scalingHeight / m_span : 0.0;
    double pixels = (value - m_low) * perUnit;
    if (!std::isfinite(pixels))
        pixels = 0.0;
    pixels = std::clamp(pixels, 0.0, static_cast<double>(std::max(plot.Height(), 0)));
    return plot.bottom - static_cast<int>(pixels);
}

std::string CTimelineChart::Number(double value) const {
    std::string text;
    return FormatDecimalThousandsString(std::isfinite(value) ? value : 0.0, m_decimals, text);
}

CTimelineChart::Picture CTimelineChart::Layout() const {
    Picture picture;
    picture.client = {0, 0, m_width, m_height};
    ChartRect plot;
    plot.top = 20;
    plot.left = 66;
    plot.right = m_width - 66;
    if (m_fixedPointLimit != -1)
        plot.right = std::min(plot.left + m_fixedPointLimit * kPointWidth, m_width - 66);
    plot.bottom = m_height - 25;
    picture.plot = plot;
    picture.highLabel = Number(m_high);
    picture.lowLabel = Number(m_low);
    std::string text;
    // A chart narrower than its point limit shows the samples that fit, and its time axis
    // says so.
    int shown = m_pointLimit;
    if (m_fixedPointLimit != -1 && plot.Width() < m_fixedPointLimit * kPointWidth)
        shown = std::max(plot.Width() / kPointWidth, 0);
    const double seconds = shown / (m_timeScale != 0.0 ? m_timeScale : 1.0);
    picture.timeLeftLabel =
        FormatThousands64String(-static_cast<int64_t>(std::isfinite(seconds) ? seconds : 0), text);
    picture.timeCaption = m_timeCaption;
    picture.fitBox = FitBox();
    picture.closeBox = CloseBox();

    const PlotPointList& points = Points();
    double one = 0.0;
    double two = kNoPlotValue;
    if (!points.empty()) {
        one = points.back().one;
        two = points.back().two;
    } else if (Present(m_currentOne)) {
        one = m_currentOne;
        two = m_currentTwo;
    }
    picture.readOutOne = Number(one);
    const bool hasSecond = !m_secondLegend.empty();
    picture.secondLegendBox = {plot.right + 2, plot.bottom, m_width - 2, plot.bottom + kTextLine};
    const int firstLegendTop = hasSecond ? plot.bottom - kTextLine : plot.bottom;
    picture.firstLegendBox = {plot.right + 2, firstLegendTop, m_width - 2,
                              firstLegendTop + kTextLine};
    picture.firstTextColor = ReadableTextColor(m_firstColor, m_backColor);
    picture.secondTextColor = ReadableTextColor(m_secondColor, m_backColor);
    // The read-outs sit in the middle of the plot's height, raised when a short chart would
    // put them over the legends.
    const int middle = plot.top + (plot.bottom - plot.top) / 2;
    const int readOutsHigh = hasSecond ? 38 : 18;
    const int boxTop = std::min(hasSecond ? middle - 19 : middle - 9,
                                picture.firstLegendBox.top - 2 - readOutsHigh);
    picture.readOutOneBox = {plot.right + 2, boxTop, m_width - 4, boxTop + 18};
    if (!m_secondLegend.empty()) {
        picture.readOutTwo = Number(Present(two) ? two : 0.0);
        picture.readOutTwoBox = {plot.right + 2, boxTop + 20, m_width - 4, boxTop + 38};
    }

    // The first sample only starts the trace; each later one draws its column, the newest at
    // the right edge, older ones a point width further left, until they leave the plot.
    const int drawn = static_cast<int>(points.size()) - 1;
    if (drawn <= 0 || plot.Width() <= 0)
        return picture;
    const int visible = std::min(drawn, plot.Width() / kPointWidth + 1);
    picture.columns.reserve(static_cast<size_t>(visible));
    double previousOne = points[static_cast<size_t>(drawn - visible)].one;
    double previousTwo = points[static_cast<size_t>(drawn - visible)].two;
    for (int d = drawn - visible + 1; d <= drawn; ++d) {
        const PlotPoint& point = points[static_cast<size_t>(d)];
        Column column;
        column.x1 = plot.right - kPointWidth / 2 - (drawn - d) * kPointWidth;
        column.x0 = column.x1 - kPointWidth;
        column.y0One = ToY(previousOne, plot);
        column.yOne = ToY(point.one, plot);
        column.hasTwo = Present(point.two);
        if (column.hasTwo) {
            column.y0Two = ToY(Present(previousTwo) ? previousTwo : point.two, plot);
            column.yTwo = ToY(point.two, plot);
        }
        picture.columns.push_back(column);
        previousOne = point.one;
        previousTwo = point.two;
    }
    return picture;
}
