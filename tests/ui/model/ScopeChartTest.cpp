#include "ui/model/ScopeChart.h"

#include "core/InstanceCounters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A chart as the Network Monitor configures its activity charts.
void Configure(CScopeChart& chart, const std::vector<std::string>& names) {
    chart.SetColorScheme(10);
    chart.SetStyle(CScopeChart::kBars);
    chart.SetHistoryLength(60);
    for (const std::string& name : names)
        chart.AddValue(0.0, name);
}

TEST(ScopeChartTest, TheAxisTopRoundsTheScaleUpAtItsFirstDigit) {
    struct Case {
        double scale;
        double top;
        const char* topLabel;
    } const cases[] = {
        {347.0, 400.0, "400"}, {5.0, 6.0, "6.0"},  {999.6, 2000.0, "2,000"},
        {0.4, 1.0, "1.0"},     {1.0, 2.0, "2.0"},  {12345.0, 20000.0, "20,000"},
        {0.0, 1.0, "1.0"},     {-3.0, 1.0, "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CScopeChart chart;
        Configure(chart, {"A", "B"});
        chart.SetScale(c.scale);
        EXPECT_EQ(chart.AxisTop(), c.top);
        EXPECT_EQ(chart.LayoutBars(400, 300).topLabel, c.topLabel);
    }
}

TEST(ScopeChartTest, NumbersTakeTheirDecimalsFromTheirSize) {
    EXPECT_EQ(CScopeChart::FormatNumber(0.5), "0.50");
    EXPECT_EQ(CScopeChart::FormatNumber(5.26), "5.3");
    EXPECT_EQ(CScopeChart::FormatNumber(12.4), "12");
    EXPECT_EQ(CScopeChart::FormatNumber(1234567.0), "1,234,567");
}

TEST(ScopeChartTest, AllValuesZeroShowNoActivityAndNoPie) {
    CScopeChart chart;
    Configure(chart, {"VoIP", "HTTP", "Other"});
    EXPECT_EQ(chart.ActivityText(), "(No Activity)");
    EXPECT_FALSE(chart.LayoutPie(400, 300).drawn);
    const CScopeChart::BarsPicture bars = chart.LayoutBars(400, 300);
    ASSERT_EQ(bars.bars.size(), 3u);
    for (const CScopeChart::Bar& bar : bars.bars) {
        EXPECT_EQ(bar.number, "0.0");
        EXPECT_EQ(bar.rect.top, bar.rect.bottom);
        EXPECT_EQ(bar.rect.bottom, bars.plot.bottom + 1);
    }
    chart.SetValue(1, 3.0);
    EXPECT_EQ(chart.ActivityText(), "");
}

TEST(ScopeChartTest, BadValuesAreClampedAndNeverDrawnAsNumbersTheyAreNot) {
    struct Case {
        const char* name;
        double value;
        double stored;
        const char* number;
    } const cases[] = {
        {"negative", -5.0, -5.0, "0.0"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.0, "0.0"},
        {"infinite", std::numeric_limits<double>::infinity(), 0.0, "0.0"},
        {"small", 0.25, 0.25, "0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScopeChart chart;
        Configure(chart, {"A", "B"});
        ASSERT_TRUE(chart.SetValue(0, c.value));
        EXPECT_EQ(chart.GetValueAt(0).value, c.stored);
        EXPECT_TRUE(std::isfinite(chart.GetTotal()));
        const CScopeChart::BarsPicture bars = chart.LayoutBars(400, 301);
        EXPECT_EQ(bars.bars[0].number, c.number);
        EXPECT_LE(bars.bars[0].rect.top, bars.bars[0].rect.bottom);
        EXPECT_GE(bars.bars[0].rect.top, bars.plot.top);
        const CScopeChart::PiePicture pie = chart.LayoutPie(400, 301);
        for (const CScopeChart::Slice& slice : pie.slices)
            EXPECT_TRUE(std::isfinite(slice.sweep));
    }
}

TEST(ScopeChartTest, TheScaleDecaysToThePeriodsPeakAfterTenUpdates) {
    CScopeChart chart;
    Configure(chart, {"A", "B", "C"});
    chart.SetValue(0, 100.0);
    EXPECT_EQ(chart.GetScale(), 100.0);
    chart.ClearPeak();
    for (int i = 0; i < 10; ++i) {
        chart.SetValue(0, 2.0);
        chart.SetValue(2, i == 4 ? 30.0 : 1.0);
    }
    EXPECT_EQ(chart.GetPeriodCounter(), 10);
    chart.DecayScale();
    EXPECT_EQ(chart.GetScale(), 30.0);
    EXPECT_EQ(chart.GetShownPeakIndex(), 2);
    const CScopeChart::BarsPicture bars = chart.LayoutBars(400, 300);
    EXPECT_TRUE(bars.peakMarker);
    EXPECT_EQ(bars.axisTop, 40.0);
    EXPECT_EQ(bars.markerLabel, "30");
    // Nine updates are not enough for the next decay.
    for (int i = 0; i < 9; ++i)
        chart.SetValue(0, 1.0);
    chart.DecayScale();
    EXPECT_EQ(chart.GetScale(), 30.0);
}

TEST(ScopeChartTest, HitTestFindsTheBarAndThePieSlice) {
    CScopeChart chart;
    Configure(chart, {"A", "B"});
    chart.SetValue(0, 4.0);
    chart.SetValue(1, 4.0);
    const CScopeChart::BarsPicture bars = chart.LayoutBars(400, 300);
    for (int i = 0; i < 2; ++i) {
        const ChartRect& bar = bars.bars[static_cast<size_t>(i)].rect;
        EXPECT_EQ(chart.HitTest((bar.left + bar.right) / 2, bar.bottom - 2, 400, 300), i);
    }
    EXPECT_EQ(chart.HitTest(10, 10, 400, 300), -1);
    chart.SetStyle(CScopeChart::kPie);
    // Equal halves: the upper half is value 0 (angles 0 to pi), the lower half value 1.
    EXPECT_EQ(chart.HitTest(200, 165 - 40, 400, 300), 0);
    EXPECT_EQ(chart.HitTest(200, 165 + 40, 400, 300), 1);
    EXPECT_EQ(chart.HitTest(200, 165, 400, 300), -1); // the centre itself
    EXPECT_EQ(chart.HitTest(395, 295, 400, 300), -1);
}

TEST(ScopeChartTest, PieLabelsFollowTheNeighbourRule) {
    CScopeChart chart;
    chart.SetColorScheme(4);
    for (const double v : {90.0, 0.6, 0.4, 9.0})
        chart.AddValue(v, "V");
    const CScopeChart::PiePicture pie = chart.LayoutPie(400, 300);
    ASSERT_TRUE(pie.drawn);
    ASSERT_EQ(pie.slices.size(), 4u);
    // pb (the last value's share) is 9 %, so every slice of at least 0.5 % is labelled; the
    // 0.4 % slice is not.
    EXPECT_TRUE(pie.slices[0].labelled);
    EXPECT_TRUE(pie.slices[1].labelled);
    EXPECT_FALSE(pie.slices[2].labelled);
    EXPECT_TRUE(pie.slices[3].labelled);
    EXPECT_EQ(pie.slices[0].label, "V\n90.0%");
}

TEST(ScopeChartTest, NeighbouringSmallSlicesLabelsDoNotOverlap) {
    // Shares as a capture's packet profile shows them: Telnet, Other, POP3 and HTTP are small
    // neighbours whose labels fall on one another where they are placed by their slice alone.
    const std::vector<std::vector<double>> profiles = {
        {79.4, 3.3, 0.0, 0.7, 0.0, 13.4, 0.0, 0.5, 2.7},
        {76.3, 13.7, 0.0, 0.1, 0.0, 4.8, 0.0, 1.0, 4.1},
        {20.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 73.0},
    };
    for (const std::vector<double>& profile : profiles) {
        CScopeChart chart;
        chart.SetColorScheme(10);
        for (const double share : profile)
            chart.AddValue(share, "Name");
        const CScopeChart::PiePicture pie = chart.LayoutPie(680, 370);
        ASSERT_TRUE(pie.drawn);
        for (size_t i = 0; i < pie.slices.size(); ++i) {
            const CScopeChart::Slice& a = pie.slices[i];
            for (size_t j = i + 1; j < pie.slices.size(); ++j) {
                const CScopeChart::Slice& b = pie.slices[j];
                if (!a.labelled || !b.labelled)
                    continue;
                const bool apart =
                    a.labelBox.right <= b.labelBox.left || b.labelBox.right <= a.labelBox.left ||
                    a.labelBox.bottom <= b.labelBox.top || b.labelBox.bottom <= a.labelBox.top;
                EXPECT_TRUE(apart) << "slices " << i << " and " << j;
            }
            if (a.labelled) // the leader ends at its label
                EXPECT_EQ(a.leaderY2, (a.labelBox.top + a.labelBox.bottom) / 2);
        }
    }
}

TEST(ScopeChartTest, HistoriesAreBoundedAndTheirPointsCounted) {
    const int64_t created = ReadCounter(InstanceCounter::PlotPointsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::PlotPointsDeleted);
    {
        CScopeChart chart;
        Configure(chart, {"A", "B"});
        for (int i = 0; i < 1000; ++i)
            chart.SetValue(i % 2, static_cast<double>(i));
        EXPECT_EQ(chart.GetValueAt(0).history.size(), 60u);
        EXPECT_EQ(chart.GetValueAt(1).history.size(), 60u);
        EXPECT_EQ(ReadCounter(InstanceCounter::PlotPointsCreated) - created, 1002);
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::PlotPointsDeleted) - deleted, 1002);
}

TEST(ScopeChartTest, ValuesOutsideTheChartChangeNothing) {
    CScopeChart chart;
    Configure(chart, {"A"});
    EXPECT_FALSE(chart.SetValue(1, 3.0));
    EXPECT_FALSE(chart.SetValue(-1, 3.0));
    EXPECT_FALSE(chart.RemoveValue(5));
    EXPECT_EQ(chart.GetTotal(), 0.0);
}

TEST(ScopeChartTest, ResetValuesZeroesTheChildrenAndKeepsTheScale) {
    CScopeChart child;
    Configure(child, {"SIP", "H.323"});
    CScopeChart top;
    top.SetColorScheme(10);
    top.AddValue(0.0, "VoIP", &child);
    top.AddValue(0.0, "Other");
    EXPECT_EQ(child.GetBackLink(), &top);
    bool timelineReset = false;
    top.SetResetHandler([&] { timelineReset = true; });
    top.SetValue(0, 50.0);
    child.SetValue(1, 7.0);
    top.ResetValues();
    EXPECT_EQ(top.GetTotal(), 0.0);
    EXPECT_EQ(child.GetTotal(), 0.0);
    EXPECT_EQ(top.GetScale(), 50.0);
    EXPECT_EQ(top.GetSelected(), -1);
    EXPECT_TRUE(timelineReset);
}

TEST(ScopeChartTest, TextsOfTheChartAndItsNotification) {
    CScopeChart empty;
    EXPECT_EQ(empty.ProblemText(), "Values count must be > 0");
    empty.AddValue(0.0, "A");
    EXPECT_EQ(empty.ProblemText(), "Color count mus be > 1");
    empty.SetColorScheme(11);
    EXPECT_EQ(empty.ProblemText(), "");
    EXPECT_EQ(CScopeChart::NotifyName(std::string(70, 'x')).size(), 61u);
    EXPECT_EQ(CScopeChart::NotifyName("VoIP"), "VoIP");
    // Schemes 0 to 2 replace, the others append, unknown ones do nothing.
    CScopeChart colors;
    colors.SetColorScheme(11);
    colors.SetColorScheme(12);
    EXPECT_EQ(colors.GetColors().size(), 6u);
    colors.SetColorScheme(1);
    EXPECT_EQ(colors.GetColors().size(), 6u);
    EXPECT_EQ(colors.GetColor(7), 0xDDDDDDu);
    colors.SetColorScheme(99);
    EXPECT_EQ(colors.GetColors().size(), 6u);
}

TEST(ScopeChartTest, ARightClickBesideTheValuesAlternatesPieAndBars) {
    CScopeChart chart;
    Configure(chart, {"A"});
    chart.TogglePieAndBars();
    EXPECT_EQ(chart.GetStyle(), CScopeChart::kPie);
    chart.TogglePieAndBars();
    EXPECT_EQ(chart.GetStyle(), CScopeChart::kBars);
}

} // namespace
