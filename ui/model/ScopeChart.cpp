#include "ui/model/ScopeChart.h"

#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <span>

namespace {

// The colour schemes, in the order their colours are added (0x00BBGGRR).
constexpr ChartColor kScheme1[] = {0x666666, 0xDDDDDD, 0x888888, 0x444444, 0xCCCCCC, 0xAAAAAA};
constexpr ChartColor kScheme2[] = {0x00CC00, 0xFF0000, 0xCCCC00, 0x0000FF, 0x0000CC, 0x00FF00,
                                   0xFF00FF, 0xCC00CC, 0xCC0000, 0x00FFFF, 0x00CCCC, 0xFFFF00};
constexpr ChartColor kScheme3[] = {0x0000FF, 0x4080FF, 0x00FFFF, 0x00FF00, 0xFF0000, 0x800000,
                                   0xA40080, 0x000080, 0x204080, 0x008080, 0x008000, 0x800000};
constexpr ChartColor kScheme4[] = {0xFFC0C0, 0xF08080, 0xE04040, 0xD00000, 0xBA0000,
                                   0xA00000, 0x800000, 0x600000, 0x480000, 0x300000,
                                   0x200000, 0x100000, 0x040000};
constexpr ChartColor kScheme5[] = {0xC0FFC0, 0x80F080, 0x40E040, 0x00D000, 0x00BA00,
                                   0x00A000, 0x008000, 0x006000, 0x004800, 0x003000,
                                   0x002000, 0x001000, 0x000400};
constexpr ChartColor kScheme6[] = {0x8080FF, 0x6060FF, 0x4040FF, 0x2020FF, 0x0000FF,
                                   0x0000E0, 0x0000C4, 0x0000A4, 0x000080, 0x000060,
                                   0x000040, 0x000020, 0x000010};
constexpr ChartColor kScheme7[] = {0xC0C0FF, 0x6060FF, 0x0000FF, 0x0000C0, 0xA4FFA4, 0x00FF00,
                                   0x00C000, 0x006000, 0xFFA4A4, 0xFF6060, 0xC00000, 0x800000};
constexpr ChartColor kScheme8[] = {0xA4FFA4, 0x00FF00, 0x00C000, 0x006000, 0xFFA4A4, 0xFF6060,
                                   0xC00000, 0x800000, 0xC0C0FF, 0x6060FF, 0x0000FF, 0x0000C0};
constexpr ChartColor kScheme9[] = {0xFFA4A4, 0xFF6060, 0xC00000, 0x800000, 0xA4FFA4, 0x00FF00,
                                   0x00C000, 0x006000, 0xC0C0FF, 0x6060FF, 0x0000FF, 0x0000C0};
constexpr ChartColor kScheme10[] = {0xFF0000, 0x4080FF, 0x00FFFF, 0x00FF00, 0x0000FF, 0x800000,
                                    0xA40080, 0x000080, 0x204080, 0x008080, 0x008000, 0x800000};
constexpr ChartColor kScheme11[] = {0x00FF00, 0xFF0000};
constexpr ChartColor kScheme12[] = {0x00FF00, 0x0000FF, 0x00FFFF, 0xFF0000};
constexpr ChartColor kScheme13[] = {0xFFFF00, 0xFF0000, 0x00FFFF, 0x4080FF};

constexpr std::array<std::span<const ChartColor>, 14> kSchemes = {std::span<const ChartColor>{},
                                                                  kScheme1,
                                                                  kScheme2,
                                                                  kScheme3,
                                                                  kScheme4,
                                                                  kScheme5,
                                                                  kScheme6,
                                                                  kScheme7,
                                                                  kScheme8,
                                                                  kScheme9,
                                                                  kScheme10,
                                                                  kScheme11,
                                                                  kScheme12,
                                                                  kScheme13};

// The constants as the drawing and the hit test write them.
constexpr double kTwoPiAsDrawn = 6.283185307;
constexpr double kPiAsTested = 3.1415926535;

int Truncate(double value) {
    if (!std::isfinite(value))
        return 0;
    value = std::clamp(value, -1.0e9, 1.0e9);
    return static_cast<int>(value);
}

int DecimalsOf(double value) {
    if (value < 1.0)
        return 2;
    if (value < 10.0)
        return 1;
    return 0;
}

} // namespace

CScopeChart::CScopeChart() = default;

CScopeChart::~CScopeChart() {
    for (const std::unique_ptr<Value>& value : m_values)
        ClearPlotPoints(value->history);
}

void CScopeChart::SetColorScheme(int scheme) {
    if (scheme < 0 || scheme >= static_cast<int>(kSchemes.size()))
        return;
    if (scheme <= 2)
        m_colors.clear();
    for (const ChartColor color : kSchemes[static_cast<size_t>(scheme)])
        m_colors.push_back(color);
}

ChartColor CScopeChart::GetColor(int index) const {
    if (m_colors.empty())
        return 0;
    const int count = static_cast<int>(m_colors.size());
    return m_colors[static_cast<size_t>(((index % count) + count) % count)];
}

namespace {

void Record(CScopeChart::Value& value, double v, int limit) {
    value.value = v;
    AppendPlotPoint(value.history, PlotPoint{v, kNoPlotValue});
    TrimPlotPoints(value.history, limit);
}

// A value the chart cannot draw (not a number, infinite) counts as none.
double Sane(double value) {
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

CScopeChart::Value& CScopeChart::AddValue(double value, std::string name, CScopeChart* child) {
    value = Sane(value);
    auto added = std::make_unique<Value>();
    Record(*added, value, m_historyLength);
    added->name = std::move(name);
    if (child != nullptr) {
        child->SetBackLink(this);
        added->child = child;
    }
    m_values.push_back(std::move(added));
    m_total += value;
    if (value > m_scale)
        m_scale = value;
    m_selected = -1;
    return *m_values.back();
}

bool CScopeChart::SetValue(int index, double value, const std::string* name) {
    if (index < 0 || index >= GetCount())
        return false;
    value = Sane(value);
    Value& target = *m_values[static_cast<size_t>(index)];
    m_total += value - target.value;
    Record(target, value, m_historyLength);
    if (name != nullptr)
        target.name = *name;
    if (value > m_scale)
        m_scale = value;
    if (m_valueHandler)
        m_valueHandler(index, value);
    if (value > m_peak) {
        m_peak = value;
        m_periodPeakIndex = index;
    }
    if (index == 0)
        ++m_periodCounter;
    return true;
}

bool CScopeChart::RemoveValue(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    ClearPlotPoints(m_values[static_cast<size_t>(index)]->history);
    m_values.erase(m_values.begin() + index);
    m_total = 0.0;
    m_scale = 0.0;
    for (const std::unique_ptr<Value>& value : m_values) {
        m_total += value->value;
        m_scale = std::max(m_scale, value->value);
    }
    m_selected = -1;
    return true;
}

void CScopeChart::ResetValues() {
    for (int i = 0; i < GetCount(); ++i) {
        SetValue(i, 0.0);
        if (CScopeChart* child = m_values[static_cast<size_t>(i)]->child)
            child->ResetValues();
    }
    if (m_resetHandler)
        m_resetHandler();
    ClearPeak();
}

void CScopeChart::ClearPeak() {
    m_selected = -1;
    m_periodCounter = 0;
    m_peak = 0.0;
    m_shownPeakIndex = -1;
    m_periodPeakIndex = 0;
}

void CScopeChart::TogglePieAndBars() {
    m_style = m_style == kBars ? kPie : kBars;
    StartPeriod();
}

void CScopeChart::StartPeriod() {
    m_peak = 0.0;
    m_periodCounter = 0;
}

void CScopeChart::DecayScale() {
    if (m_scale < 1.0 || m_periodCounter <= 9)
        return;
    if (m_scale > m_peak)
        m_scale = m_peak;
    m_shownPeakIndex = m_periodPeakIndex;
    m_peak = 0.0;
    m_periodCounter = 0;
    m_periodPeakIndex = -1;
}

double CScopeChart::AxisTop() const {
    if (!(m_scale >= 1.0) || !std::isfinite(m_scale))
        return 1.0;
    const std::string text = StrFormat("%.0f", m_scale);
    const int digits = static_cast<int>(text.size());
    const int first = text[0] - '0';
    const double rounded = (first + 1) * std::pow(10.0, digits - 1);
    return rounded > m_scale ? rounded : m_scale;
}

std::string CScopeChart::FormatNumber(double value) {
    std::string text;
    FormatDecimalThousandsString(value, DecimalsOf(value), text);
    return text;
}

std::string CScopeChart::ActivityText() const {
    return m_total == 0.0 ? "(No Activity)" : "";
}

std::string CScopeChart::ProblemText() const {
    if (m_values.empty())
        return "Values count must be > 0";
    if (m_colors.size() < 2)
        return "Color count mus be > 1";
    return {};
}

std::string CScopeChart::NotifyName(const std::string& name) {
    return name.substr(0, 61);
}

CScopeChart::BarsPicture CScopeChart::LayoutBars(int width, int height) const {
    BarsPicture picture;
    const double top = AxisTop();
    picture.axisTop = top;
    ChartRect plot{0, height % 2 != 0 ? -1 : 0, width, height};
    plot.left += 80;
    plot.top += 50;
    plot.right -= 20;
    plot.bottom -= 20;
    picture.plot = plot;
    const int h = plot.Height();
    std::string text;
    const int decimals = DecimalsOf(top);
    picture.topLabel = FormatDecimalThousandsString(top, decimals, text);
    picture.halfLabel = FormatDecimalThousandsString(top / 2, decimals, text);
    const int n = GetCount();
    if (n > 0) {
        const int w = plot.Width() / n;
        for (int i = 0; i < n; ++i) {
            const double v = m_values[static_cast<size_t>(i)]->value;
            Bar bar;
            bar.rect.left = plot.left + w * i + 2;
            bar.rect.right = bar.rect.left + w - 4;
            bar.rect.bottom = plot.bottom + 1;
            // A value below 0 sits on the axis; one above the axis top stops at it.
            const int pixels = std::clamp(Truncate(v * h / top), 0, std::max(h, 0));
            bar.rect.top = bar.rect.bottom - pixels;
            bar.numberBox = {bar.rect.left, bar.rect.top - 16, bar.rect.right, bar.rect.top - 1};
            bar.nameBox = {bar.rect.left, bar.rect.bottom + 2, bar.rect.right,
                           bar.rect.bottom + 17};
            bar.number = v <= 0.0 ? "0.0" : FormatNumber(v);
            bar.name = m_values[static_cast<size_t>(i)]->name;
            bar.colorIndex = i;
            bar.selected = i == m_selected;
            picture.bars.push_back(std::move(bar));
        }
    }
    if (m_shownPeakIndex != -1) {
        picture.peakMarker = true;
        picture.markerY = plot.bottom + 1 - Truncate(h * m_scale / top);
        picture.markerColorIndex = m_shownPeakIndex;
        picture.markerLabel = FormatDecimalThousandsString(m_scale, DecimalsOf(m_scale), text);
    }
    return picture;
}

CScopeChart::PiePicture CScopeChart::LayoutPie(int width, int height) const {
    PiePicture picture;
    const int radius = std::min(width / 2 - width / 5, height / 2 - height / 5);
    picture.radius = radius;
    picture.centerX = width / 2;
    picture.centerY = height / 2 + 15;
    if (m_total <= 0.01 || radius <= 0)
        return picture;
    picture.drawn = true;
    const double total = m_total == 0.0 ? 1.0 : m_total;
    const int n = GetCount();
    const double pb = n >= 2 ? m_values.back()->value * 100.0 / total : 50.0;
    const int cx = picture.centerX;
    const int cy = picture.centerY;
    double angle = 0.0;
    for (int i = 0; i < n; ++i) {
        const Value& value = *m_values[static_cast<size_t>(i)];
        const double v = value.value;
        // Zero values get no slice; neither does a value below 0, which has no share to show.
        if (!(v > 0.0))
            continue;
        Slice slice;
        slice.sweep = v * kTwoPiAsDrawn / total;
        slice.startAngle = angle;
        angle += slice.sweep;
        const double middle = angle - slice.sweep / 2;
        const int p1x = Truncate(std::cos(middle) * radius + cx);
        const int p1y = Truncate(cy - std::sin(middle) * radius);
        const int p2x = Truncate(std::cos(middle) * radius * 1.2 + cx);
        const int p2y = Truncate(cy - std::sin(middle) * radius * 1.2);
        const double pct = v * 100.0 / total;
        const int j = i < n - 2 ? i + 1 : n - 1;
        const double pa = m_values[static_cast<size_t>(j)]->value * 100.0 / total;
        slice.labelled =
            (pct >= 0.5 && (pb >= 2.5 || pa >= 2.5)) || (pct > 1.0 && pb < pct && pa < pct);
        slice.colorIndex = i;
        slice.selected = i == m_selected;
        if (slice.labelled) {
            slice.leaderX1 = p1x;
            slice.leaderY1 = p1y;
            slice.leaderX2 = p2x;
            slice.leaderY2 = p2y;
            slice.endX = p2x > cx ? p2x + 40 : p2x - 40;
            const int grow = slice.selected ? 2 : 0;
            slice.labelBox = {slice.endX - 30 - grow, p2y - 15 - grow, slice.endX + 30 + grow,
                              p2y + 15 + grow};
            slice.label = StrFormat("%s\n%.1f%%", value.name.c_str(), pct);
        }
        picture.slices.push_back(std::move(slice));
    }
    SpreadPieLabels(picture);
    return picture;
}

// Small neighbouring slices put their labels on one another; each side's labels are moved down
// until none overlaps the one above it, and the leader follows its label.
void CScopeChart::SpreadPieLabels(PiePicture& picture) {
    for (const bool right : {false, true}) {
        std::vector<Slice*> side;
        for (Slice& slice : picture.slices)
            if (slice.labelled && (slice.endX > picture.centerX) == right)
                side.push_back(&slice);
        std::stable_sort(side.begin(), side.end(), [](const Slice* a, const Slice* b) {
            return a->labelBox.top < b->labelBox.top;
        });
        for (size_t i = 1; i < side.size(); ++i) {
            const int overlap = side[i - 1]->labelBox.bottom - side[i]->labelBox.top;
            if (overlap <= 0)
                continue;
            side[i]->labelBox.top += overlap;
            side[i]->labelBox.bottom += overlap;
            side[i]->leaderY2 += overlap;
        }
    }
}

int CScopeChart::HitTest(int x, int y, int width, int height) const {
    const int n = GetCount();
    if ((m_style & kBars) != 0 && n > 0) {
        const double top = AxisTop();
        const ChartRect plot{80, 50, width - 20, height - 20};
        const int w = plot.Width() / n;
        const int h = plot.Height();
        for (int i = 0; i < n; ++i) {
            const double v = m_values[static_cast<size_t>(i)]->value;
            ChartRect box;
            box.left = plot.left + w * i + 2;
            box.right = box.left + w - 4;
            box.bottom = plot.bottom + 20;
            box.top = v == 0.0 ? box.bottom - 50 : box.bottom - Truncate(v * h / top) - 25;
            if (box.Contains(x, y))
                return i;
        }
    }
    if ((m_style & kPie) != 0) {
        const int radius = std::min(width / 2 - 50, height / 2 - 40);
        const int cx = width / 2;
        const int cy = height / 2 + 15;
        const double d = std::hypot(x - cx, y - cy);
        if (d > 0.0 && d < radius) {
            double angle = -std::asin((y - cy) / d);
            if (x < cx)
                angle = kPiAsTested - angle;
            if (angle < 0.0)
                angle += 2 * kPiAsTested;
            const double total = m_total == 0.0 ? 1.0 : m_total;
            double start = 0.0;
            for (int i = 0; i < n; ++i) {
                const double end =
                    start + 2 * m_values[static_cast<size_t>(i)]->value * kPiAsTested / total;
                if (start <= angle && angle <= end)
                    return i;
                start = end;
            }
        }
    }
    return -1;
}
