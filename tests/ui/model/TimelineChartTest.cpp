#include "ui/model/TimelineChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A timeline as the Network Monitor makes its category timelines.
void Configure(CTimelineChart& chart, int limit, bool twoSeries) {
    chart.SetClientSize(700, 300);
    chart.SetRange(0, 1000, 0);
    chart.SetPointLimit(limit);
    chart.SetScale(1.0);
    chart.SetStyle(CTimelineChart::kStackedBars);
    chart.SetTitle("VoIP");
    if (twoSeries)
        chart.SetSubtitle("Other");
}

TEST(TimelineChartTest, TheFirstSampleDrawsNothingAndTheSecondTheFirstColumn) {
    CTimelineChart chart;
    Configure(chart, 120, true);
    chart.AddPoint(10, 5);
    EXPECT_TRUE(chart.Layout().columns.empty());
    chart.AddPoint(20, 5);
    const CTimelineChart::Picture picture = chart.Layout();
    ASSERT_EQ(picture.columns.size(), 1u);
    EXPECT_EQ(picture.columns[0].x1, picture.plot.right - 2);
    EXPECT_TRUE(picture.columns[0].hasTwo);
    EXPECT_EQ(picture.readOutOne, "20");
    EXPECT_EQ(picture.readOutTwo, "5");
    EXPECT_EQ(picture.timeLeftLabel, "-120");
    EXPECT_EQ(picture.highLabel, "1,000");
}

TEST(TimelineChartTest, ASampleNearTheTopRaisesTheRangeAndLowNeverRises) {
    CTimelineChart chart;
    Configure(chart, 60, false);
    chart.SetRange(0, 100, 0);
    chart.AddPoint(50);
    EXPECT_EQ(chart.GetHigh(), 100.0);
    chart.AddPoint(95);
    EXPECT_DOUBLE_EQ(chart.GetHigh(), 95 * 1.2);
    EXPECT_EQ(chart.GetLow(), 0.0);
}

TEST(TimelineChartTest, AutoRescaleRefitsEveryPointLimitSamples) {
    struct Case {
        double sample;
        double high;
    } const cases[] = {{0.0, 5.0}, {4.0, 4.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        CTimelineChart chart;
        Configure(chart, 10, false);
        chart.SetRange(0, 100, 0);
        for (int i = 0; i < 10; ++i)
            chart.AddPoint(c.sample);
        EXPECT_EQ(chart.GetHigh(), 100.0);
        chart.AddPoint(c.sample);
        EXPECT_DOUBLE_EQ(chart.GetHigh(), c.high);
        EXPECT_TRUE(chart.IsFitted());
        // No sample is trimmed in the refitting call.
        EXPECT_EQ(chart.Points().size(), 11u);
    }
}

TEST(TimelineChartTest, ALongRunKeepsOnlyItsWindow) {
    CTimelineChart chart;
    Configure(chart, 60, true);
    chart.SetAutoRescale(false);
    for (int i = 0; i < 36000; ++i)
        chart.AddPoint(i % 100, 3);
    EXPECT_LE(chart.Points().size(), 61u);
    EXPECT_LE(chart.Layout().columns.size(), 61u);
    CTimelineChart rescaling;
    Configure(rescaling, 60, true);
    for (int i = 0; i < 36000; ++i)
        rescaling.AddPoint(i % 100, 3);
    EXPECT_LE(rescaling.Points().size(), 62u);
}

TEST(TimelineChartTest, NegativeAndNotANumberSamplesCountAsZero) {
    CTimelineChart chart;
    Configure(chart, 60, true);
    chart.AddPoint(-5, std::numeric_limits<double>::quiet_NaN());
    chart.AddPoint(-1, -2);
    ASSERT_EQ(chart.Points().size(), 2u);
    EXPECT_EQ(chart.Points().back().one, 0.0);
    EXPECT_EQ(chart.Points().back().two, 0.0);
    EXPECT_EQ(chart.Points().front().two, 0.0);
    const CTimelineChart::Picture picture = chart.Layout();
    ASSERT_EQ(picture.columns.size(), 1u);
    EXPECT_EQ(picture.columns[0].yOne, picture.plot.bottom);
    EXPECT_EQ(picture.readOutOne, "0");
}

TEST(TimelineChartTest, AnEmptyRangeDrawsOnTheAxisWithoutDividingByZero) {
    CTimelineChart chart;
    Configure(chart, 60, false);
    chart.SetAutoRescale(false);
    chart.SetRange(0, 0, 0);
    chart.AddPoint(0);
    chart.AddPoint(0);
    const CTimelineChart::Picture picture = chart.Layout();
    ASSERT_EQ(picture.columns.size(), 1u);
    EXPECT_EQ(picture.columns[0].yOne, picture.plot.bottom);
}

TEST(TimelineChartTest, RightClicksCycleTheStyle) {
    struct Case {
        bool twoSeries;
        int from;
        int to;
    } const cases[] = {{true, 1, 0},  {true, 0, 2},  {true, 2, 1},
                       {false, 1, 0}, {false, 0, 1}, {false, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twoSeries << " " << c.from);
        CTimelineChart chart;
        Configure(chart, 60, c.twoSeries);
        chart.SetStyle(c.from);
        chart.CycleStyle();
        EXPECT_EQ(chart.GetStyle(), c.to);
    }
}

TEST(TimelineChartTest, TheFitBoxFitsAndGoesBackToTheWiderRange) {
    CTimelineChart chart;
    Configure(chart, 60, false);
    chart.SetAutoRescale(false);
    chart.ToggleFit(); // nothing before the first sample
    EXPECT_FALSE(chart.IsFitted());
    chart.AddPoint(10);
    chart.AddPoint(20);
    chart.ToggleFit();
    EXPECT_TRUE(chart.IsFitted());
    EXPECT_DOUBLE_EQ(chart.GetHigh(), 24.0);
    chart.ToggleFit();
    EXPECT_FALSE(chart.IsFitted());
    EXPECT_EQ(chart.GetHigh(), 1000.0);
}

TEST(TimelineChartTest, ABorrowedListIsReadButNeverChanged) {
    PlotPointList history;
    for (int i = 0; i < 5; ++i)
        AppendPlotPoint(history, PlotPoint{static_cast<double>(i), kNoPlotValue});
    CTimelineChart chart;
    Configure(chart, 60, false);
    chart.SetPointList(&history);
    chart.AddPoint(9);
    chart.Reset();
    EXPECT_EQ(history.size(), 5u);
    EXPECT_EQ(chart.Layout().columns.size(), 4u);
    EXPECT_FALSE(chart.Layout().columns[0].hasTwo);
    ClearPlotPoints(history);
}

TEST(TimelineChartTest, ThePlotLegendsAndReadOutsShareTheChartWithoutOverlapping) {
    struct Case {
        int width, height, limit;
        int plotWidth;        // the limit's samples, or what fits
        const char* timeLeft; // the samples shown, in seconds
    };
    const Case cases[] = {
        {700, 300, 120, 480, "-120"}, // the default window's category timelines
        {690, 170, 120, 480, "-120"},
        {392, 120, 60, 240, "-60"}, // the smallest window's
        {500, 90, 120, 368, "-92"}, // narrower than its limit: the axis reads what fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        CTimelineChart chart;
        Configure(chart, c.limit, true);
        chart.SetClientSize(c.width, c.height);
        chart.SetLineColor(0xff0000);
        chart.SetFillColor(0xffff00);
        chart.AddPoint(95, 33);
        const CTimelineChart::Picture p = chart.Layout();
        EXPECT_EQ(p.plot.left, 66);
        EXPECT_EQ(p.plot.Width(), c.plotWidth);
        EXPECT_LE(p.plot.right, c.width - 66);
        EXPECT_EQ(p.timeLeftLabel, c.timeLeft);
        // The legends right-aligned at the right edge, "Other" on the plot's bottom line and
        // "VoIP" above it; both read-outs above the legends.
        EXPECT_EQ(p.secondLegendBox.top, p.plot.bottom);
        EXPECT_EQ(p.firstLegendBox.bottom, p.secondLegendBox.top);
        EXPECT_EQ(p.firstLegendBox.right, c.width - 2);
        EXPECT_LE(p.readOutOneBox.bottom, p.readOutTwoBox.top);
        EXPECT_LE(p.readOutTwoBox.bottom, p.firstLegendBox.top);
        EXPECT_GE(p.readOutOneBox.left, p.plot.right);
        // Blue bars keep their colour; their texts are lightened until they read on black.
        EXPECT_EQ(chart.GetFirstColor(), 0xff0000u);
        EXPECT_GE(ColorContrast(p.firstTextColor, chart.GetBackColor()), 4.5);
        EXPECT_GE(ColorContrast(p.secondTextColor, chart.GetBackColor()), 4.5);
        EXPECT_EQ(p.secondTextColor, 0xffff00u); // cyan reads as it is
    }
}

} // namespace
