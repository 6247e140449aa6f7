// The bar meter's state: the scale (auto scaling, the lit position, a scale without a span),
// the level colours and the value text.
#include "ui/model/MeterBar.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr ChartColor kBar = 0x80FF80;
constexpr ChartColor kWarning = 0x00FFFF;
constexpr ChartColor kError = 0x0000FF;
constexpr ChartColor kDark = 0x006000;

TEST(MeterBarTest, TheScaleAndTheLitPosition) {
    struct Case {
        const char* name;
        double low;
        double high;
        bool autoScaling;
        double value;
        double highAfter;
        int lit; // for a client 40 x 200
    } const cases[] = {
        {"at the top", 0, 100, false, 100, 100, 10},
        {"at the bottom", 0, 100, false, 0.5, 100, 175},
        {"in the middle", 0, 100, false, 50, 100, 93},
        {"the top doubles once", 0, 100, true, 450, 200, -197},
        {"just above the top", 0, 100, true, 101, 200, 93},
        {"above the top without auto scaling", 0, 100, false, 150, 100, -73},
        {"below the bottom", 20, 100, false, 10, 100, 196},
        {"high equal to low: above is full", 50, 50, false, 60, 50, 10},
        {"high equal to low: at it is empty", 50, 50, false, 50, 50, 176},
        {"high below low", 100, 0, false, 40, 0, 10},
        {"huge value", 0, 100, false, 1e300, 100, -999999907},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMeterBar meter;
        meter.SetClientSize(40, 200);
        meter.SetLow(c.low);
        meter.SetHigh(c.high);
        meter.SetAutoScaling(c.autoScaling);
        EXPECT_TRUE(meter.SetValue(c.value));
        EXPECT_EQ(meter.GetHigh(), c.highAfter);
        EXPECT_EQ(meter.GetLitPosition(), c.lit);
    }
}

TEST(MeterBarTest, TheSameValueTwiceIsNoChange) {
    CMeterBar meter;
    meter.SetClientSize(40, 200);
    EXPECT_EQ(meter.GetLitPosition(), CMeterBar::kNothingLit);
    EXPECT_TRUE(meter.SetValue(12));
    EXPECT_FALSE(meter.SetValue(12));
    EXPECT_FALSE(meter.SetValue(std::numeric_limits<double>::quiet_NaN()));
    meter.Clear();
    EXPECT_EQ(meter.GetValue(), 0.0);
}

TEST(MeterBarTest, TheLevelsColourTheStrokesAndTheText) {
    struct Case {
        double warning;
        double error;
        double value;
        ChartColor color;
    } const cases[] = {
        {0, 0, 99, kBar},     {50, 0, 49.9, kBar}, {50, 0, 50, kWarning}, {50, 80, 79, kWarning},
        {50, 80, 80, kError}, {0, 80, 90, kError}, {-5, -1, 10, kBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CMeterBar meter;
        meter.SetClientSize(40, 200);
        meter.SetAutoScaling(false);
        meter.SetWarningLevel(c.warning);
        meter.SetErrorLevel(c.error);
        meter.SetValue(c.value);
        EXPECT_EQ(meter.LevelColor(), c.color);
        const CMeterBar::Picture picture = meter.Layout();
        EXPECT_EQ(picture.textColor, c.color);
        ASSERT_FALSE(picture.strokes.empty());
        EXPECT_EQ(picture.strokes.back().color, c.color);
    }
}

TEST(MeterBarTest, StrokesLightFromTheBottomUp) {
    CMeterBar meter;
    meter.SetClientSize(40, 200);
    meter.SetValue(50);
    const CMeterBar::Picture picture = meter.Layout();
    // y = 10, 13, ... while y < 196 - 24.
    ASSERT_EQ(picture.strokes.size(), 54u);
    EXPECT_EQ(picture.strokes.front().y, 10);
    EXPECT_EQ(picture.strokes.back().y, 169);
    for (const CMeterBar::Stroke& stroke : picture.strokes) {
        EXPECT_EQ(stroke.color, stroke.y > 93 ? kBar : kDark) << stroke.y;
        EXPECT_EQ(stroke.leftX, 36 / 4 - 1);
        EXPECT_EQ(stroke.rightX, 36 / 2 + 1);
        EXPECT_EQ(stroke.length, 9);
    }
}

TEST(MeterBarTest, TheValueText) {
    struct Case {
        double value;
        double high;
        const char* text;
    } const cases[] = {
        {0, 100, "0.0"},           {12.34, 100, "12.3ms"},      {50, 100, "50.0ms"},
        {75, 100, "75ms"},         {75.9, 100, "75ms"},         {7.5, 8, "7.5ms"},
        {-3, 100, "-3.0ms"},       {25000, 100000, "25.00kms"}, {10000, 100000, "10.00kms"},
        {2500000, 1e7, "2.50mms"}, {60, 10, "60.00ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CMeterBar meter;
        meter.SetAutoScaling(false);
        meter.SetHigh(c.high);
        meter.SetUnits("ms");
        meter.SetValue(c.value);
        EXPECT_EQ(meter.ValueText(), c.text);
    }
}

TEST(MeterBarTest, SettingsGoOutWithTheGraphsFixedValuesAndComeBack) {
    CMeterBar meter;
    meter.SetTitle("MOS");
    meter.SetUnits("pts");
    meter.SetHigh(5);
    meter.SetWarningLevel(3);
    meter.SetBarColor(0x112233);
    CGraphSettings settings;
    meter.CollectSettings(settings);
    EXPECT_EQ(settings.stepSize, 5);
    EXPECT_EQ(settings.gridColor, 0x008000u);
    EXPECT_EQ(settings.lineColor, 0x80FF80u);
    EXPECT_EQ(settings.title, "MOS");
    EXPECT_EQ(settings.label, "pts");
    EXPECT_EQ(settings.highValue, 5.0);
    settings.highValue = 10;
    settings.barColor = 0x445566;
    meter.ApplySettings(settings);
    EXPECT_EQ(meter.GetHigh(), 10.0);
    EXPECT_EQ(meter.GetBarColor(), 0x445566u);
    EXPECT_EQ(meter.GetWarningLevel(), 3.0);
}

} // namespace
