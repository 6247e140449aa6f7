#include "ui/model/ChartTypes.h"

#include "core/InstanceCounters.h"

#include <algorithm>
#include <cmath>

void AppendPlotPoint(PlotPointList& list, PlotPoint point) {
    list.push_back(point);
    BumpCounter(InstanceCounter::PlotPointsCreated);
}

void TrimPlotPoints(PlotPointList& list, int limit) {
    if (static_cast<int64_t>(list.size()) > limit && !list.empty()) {
        list.pop_front();
        BumpCounter(InstanceCounter::PlotPointsDeleted);
    }
}

void ClearPlotPoints(PlotPointList& list) {
    BumpCounter(InstanceCounter::PlotPointsDeleted, static_cast<int64_t>(list.size()));
    list.clear();
}

namespace {

// The relative luminance of a colour's sRGB channels.
double Luminance(ChartColor color) {
    const auto linear = [](uint32_t channel) {
        const double c = static_cast<double>(channel & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color) + 0.7152 * linear(color >> 8) + 0.0722 * linear(color >> 16);
}

ChartColor Mix(ChartColor from, ChartColor to, double share) {
    ChartColor mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = static_cast<double>((from >> shift) & 0xFF);
        const double b = static_cast<double>((to >> shift) & 0xFF);
        mixed |= static_cast<ChartColor>(std::lround(a + (b - a) * share)) << shift;
    }
    return mixed;
}

} // namespace

double ColorContrast(ChartColor one, ChartColor two) {
    const double a = Luminance(one);
    const double b = Luminance(two);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

ChartColor ReadableTextColor(ChartColor text, ChartColor back) {
    // The contrast asked of normal text on a screen.
    constexpr double kReadable = 4.5;
    const ChartColor towards = Luminance(back) < 0.5 ? 0xFFFFFF : 0x000000;
    text &= 0xFFFFFF;
    for (int step = 0; step <= 20; ++step) {
        const ChartColor candidate = Mix(text, towards, step / 20.0);
        if (ColorContrast(candidate, back) >= kReadable)
            return candidate;
    }
    return towards;
}
