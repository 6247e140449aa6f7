// The scrolling line graph's state: where points are placed, auto scaling, clamping, the step,
// when scrolling starts, and the scale numbers.
#include "ui/model/ScrollGraph.h"

#include "core/InstanceCounters.h"

#include <gtest/gtest.h>

namespace {

// A graph as the graph meter makes it in a control 200 pixels wide: 85 % of it, 100 high.
CScrollGraph MakeGraph() {
    CScrollGraph graph;
    graph.Create(170, 100);
    return graph;
}

TEST(ScrollGraphTest, TheScaleColumnAndThePlot) {
    struct Case {
        int width;
        int left;
    } const cases[] = {{170, 12 * 10 + 2}, {44, 2}, {100, 12 * 4 + 2}, {10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CScrollGraph graph;
        graph.Create(c.width, 100);
        EXPECT_EQ(graph.ScaleArea().left, c.left);
        EXPECT_EQ(graph.ScaleArea().right, c.width - 2);
    }
    const CScrollGraph graph = MakeGraph();
    EXPECT_EQ(graph.PlotRect().left, 2);
    EXPECT_EQ(graph.PlotRect().top, 8);
    EXPECT_EQ(graph.PlotRect().bottom, 92);
    EXPECT_EQ(graph.PlotRect().right, 170 - (46 + 2));
}

TEST(ScrollGraphTest, ValuesArePlacedAndClamped) {
    struct Case {
        const char* name;
        bool autoScaling;
        double value;
        double high;      // after the value
        double lastValue; // as stored
        int y;
    } const cases[] = {
        // Plot height 84: y = 42 - trunc((v - 50) * 84 / 100) + 6.
        {"middle", true, 50, 100, 50, 48},
        {"top", true, 100, 100, 100, 6},
        {"below low is drawn at low", true, -20, 100, 0, 90},
        {"above high doubles high once", true, 450, 200, 200, 6},
        {"above high without auto scaling is clamped", false, 450, 100, 100, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScrollGraph graph = MakeGraph();
        graph.SetAutoScaling(c.autoScaling);
        graph.AddValue(c.value);
        EXPECT_EQ(graph.GetHigh(), c.high);
        EXPECT_EQ(graph.GetLastValue(), c.lastValue);
        ASSERT_EQ(graph.Points().size(), 1u);
        EXPECT_EQ(graph.Points().front().y, c.y);
        EXPECT_EQ(graph.Points().front().x, 0);
    }
}

TEST(ScrollGraphTest, AutoScalingReplacesTheStoredPoints) {
    CScrollGraph graph = MakeGraph();
    graph.AddValue(100);
    graph.AddValue(50);
    graph.AddValue(150);
    EXPECT_EQ(graph.GetHigh(), 200.0);
    ASSERT_EQ(graph.Points().size(), 3u);
    // 100 on the new scale stands at the middle; 50 a quarter up; x from the start on.
    EXPECT_EQ(graph.Points()[0].y, 48);
    EXPECT_EQ(graph.Points()[0].x, 0);
    EXPECT_EQ(graph.Points()[1].y, 48 + 21);
    EXPECT_EQ(graph.Points()[1].x, 2);
    EXPECT_EQ(graph.Points()[2].x, 4);
}

TEST(ScrollGraphTest, LoweringLowMovesNoPointDrawnAlready) {
    CScrollGraph graph = MakeGraph();
    graph.AddValue(50);
    graph.SetLowValue(-100);
    graph.AddValue(50);
    EXPECT_EQ(graph.Points()[0].y, 48);
    EXPECT_NE(graph.Points()[1].y, 48);
}

TEST(ScrollGraphTest, TheStepIsKeptBetweenOneAndTwenty) {
    struct Case {
        int given;
        int kept;
    } const cases[] = {{0, 1}, {1, 1}, {7, 7}, {20, 20}, {21, 20}, {200, 20}, {-3, 1}};
    for (const Case& c : cases) {
        CScrollGraph graph = MakeGraph();
        graph.SetStepSize(c.given);
        EXPECT_EQ(graph.GetStepSize(), c.kept) << c.given;
    }
}

TEST(ScrollGraphTest, ScrollingStartsAtTheRightEdgeAndKeepsTheCount) {
    CScrollGraph graph = MakeGraph();
    graph.SetStepSize(10);
    // The plot's right edge is 122: points at x 0, 10, ... 120 fit, 130 does not.
    for (int i = 0; i < 13; ++i)
        graph.AddValue(i);
    EXPECT_EQ(graph.GetScrollOffset(), 0);
    EXPECT_EQ(graph.Points().size(), 13u);
    graph.AddValue(13);
    EXPECT_EQ(graph.GetScrollOffset(), 10);
    EXPECT_EQ(graph.Points().size(), 13u);
    for (int i = 0; i < 50; ++i)
        graph.AddValue(i);
    EXPECT_EQ(graph.Points().size(), 13u);
    EXPECT_EQ(graph.Points().back().x - graph.GetScrollOffset(), 120);
}

TEST(ScrollGraphTest, AScrollOffsetNearTheIntLimitStartsOver) {
    CScrollGraph graph = MakeGraph();
    graph.AddValue(1);
    graph.SetScrollOffsetForTest(2147483646);
    graph.AddValue(2);
    EXPECT_EQ(graph.GetScrollOffset(), 0);
    ASSERT_EQ(graph.Points().size(), 1u);
    EXPECT_EQ(graph.Points().front().x, 0);
}

TEST(ScrollGraphTest, ClearStartsAgainAtTheLeft) {
    CScrollGraph graph = MakeGraph();
    graph.AddValue(10);
    graph.AddValue(20);
    graph.Clear();
    EXPECT_TRUE(graph.Points().empty());
    EXPECT_EQ(graph.GetLastValue(), 0.0);
    EXPECT_EQ(graph.LastPoint().x, 0);
}

TEST(ScrollGraphTest, AScaleWithoutASpanDrawsAtItsBottom) {
    CScrollGraph graph = MakeGraph();
    graph.SetAutoScaling(false);
    graph.SetLowValue(50);
    graph.SetHighValue(50);
    graph.AddValue(70);
    graph.AddValue(10);
    EXPECT_EQ(graph.GetLastValue(), 50.0);
    EXPECT_EQ(graph.Points().size(), 2u);
}

TEST(ScrollGraphTest, TheScaleNumbers) {
    struct Case {
        double low;
        double high;
        const char* top;
        const char* middle;
        const char* bottom;
    } const cases[] = {
        {0, 10, "10.00", "5.00", "0.00"},   {0, 50, "50.0", "25.0", "0.0"},
        {0, 100, "100", "50", "0"},         {0, 10000, "10k", "5k", "0"},
        {0, 9999, "9999", "5000", "0"},     {1000, 9000, "9000", "5k", "1k"},
        {999, 5000, "5000", "3000", "999"}, {0, 1000000, "1000k", "500k", "0"},
        {0, 4000000, "4m", "2m", "0"},      {-500, 100, "100", "-200", "-500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.high);
        CScrollGraph graph = MakeGraph();
        graph.SetLowValue(c.low);
        graph.SetHighValue(c.high);
        EXPECT_EQ(graph.TopText(), c.top);
        EXPECT_EQ(graph.MiddleText(), c.middle);
        EXPECT_EQ(graph.BottomText(), c.bottom);
    }
}

TEST(ScrollGraphTest, EveryPlotterIsCounted) {
    const int64_t created = ReadCounter(InstanceCounter::PlottersCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::PlottersDeleted);
    {
        CScrollGraph graph = MakeGraph();
        for (int i = 0; i < 100; ++i)
            graph.AddValue(i);
    }
    EXPECT_GT(ReadCounter(InstanceCounter::PlottersCreated), created + 100);
    EXPECT_EQ(ReadCounter(InstanceCounter::PlottersCreated) - created,
              ReadCounter(InstanceCounter::PlottersDeleted) - deleted);
}

} // namespace
