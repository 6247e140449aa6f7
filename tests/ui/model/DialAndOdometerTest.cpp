// The dial's needle, sectors and texts, and the rolling digits of the counter and odometer.
#include "ui/model/DialFace.h"
#include "ui/model/OdometerDigits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Frame = CCounterDigit::Frame;

TEST(DialFaceTest, TheNeedleAndTheSectors) {
    struct Case {
        const char* name;
        double low;
        double high;
        double value;
        double degrees;
        bool fill;
        bool hatch;
        const char* text;
    } const cases[] = {
        {"bottom points left", 0, 100, 0, 180, false, true, "0%"},
        {"below 1 leaves the swept sector empty", 0, 100, 0.9, 178.38, false, true, "0%"},
        {"middle points up", 0, 100, 50, 90, true, true, "50%"},
        {"top points right, nothing hatched", 0, 100, 100, 0, true, false, "100%"},
        {"above the top", 0, 100, 150, -90, true, false, "150%"},
        {"high equal to low", 20, 20, 20, 180, true, false, "20%"},
        {"high equal to low, above it", 20, 20, 30, 0, true, false, "30%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialFace dial;
        dial.Create(200, 120);
        dial.SetLow(c.low);
        dial.SetHigh(c.high);
        dial.SetUnits("%");
        dial.SetValue(c.value);
        const CDialFace::Picture picture = dial.Layout();
        EXPECT_NEAR(picture.needleDegrees, c.degrees, 0.01);
        EXPECT_EQ(picture.fillSwept, c.fill);
        EXPECT_EQ(picture.hatchRest, c.hatch);
        EXPECT_EQ(picture.valueText, c.text);
    }
}

TEST(DialFaceTest, TheDialsGeometryFollowsTheSmallerSide) {
    CDialFace dial;
    dial.Create(200, 120);
    EXPECT_EQ(dial.GetRadius(), 55);
    EXPECT_EQ(dial.GetDialRect().right, 108);
    EXPECT_EQ(dial.GetDialRect().bottom, 79);
    EXPECT_EQ(dial.GetWindowWidth(), 110);
    EXPECT_EQ(dial.GetWindowHeight(), 81);
    dial.SetValue(50);
    const CDialFace::Picture picture = dial.Layout();
    EXPECT_EQ(picture.needleX, 55);
    EXPECT_EQ(picture.needleY, 55 - 53);
    EXPECT_EQ(picture.lowText, "0");
    EXPECT_EQ(picture.highText, "100");
    CDialFace tiny;
    tiny.Create(4, 4);
    EXPECT_EQ(tiny.GetRadius(), 0);
}

std::vector<Frame> Roll(int digit) {
    std::vector<Frame> frames;
    for (int image = 0; image < CCounterDigit::kImagesPerStrip; ++image)
        frames.push_back({digit, image});
    return frames;
}

std::vector<Frame> Join(std::vector<std::vector<Frame>> parts) {
    std::vector<Frame> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(CounterDigitTest, TheFramesOfAChange) {
    const Frame blank{CCounterDigit::kBlank, 0};
    struct Case {
        const char* name;
        int mode;
        std::vector<int> digits; // shown one after another, each painted
        std::vector<Frame> last; // the frames of the last paint
    } const cases[] = {
        {"count up, first paint", CCounterDigit::kCountUp, {3}, {blank, {3, 0}}},
        {"count up from blank",
         CCounterDigit::kCountUp,
         {1, 3},
         Join({{blank}, Roll(0), Roll(1), Roll(2), {{3, 0}}})},
        {"roll on, from blank to 0", CCounterDigit::kRollOn, {10}, {blank}},
        {"roll on from 2 to 4",
         CCounterDigit::kRollOn,
         {2, 4},
         Join({{{2, 0}}, Roll(2), Roll(3), {{4, 0}}})},
        {"roll on wraps through 9",
         CCounterDigit::kRollOn,
         {8, 1},
         Join({{{8, 0}}, Roll(8), Roll(9), Roll(0), {{1, 0}}})},
        {"roll on to the digit shown", CCounterDigit::kRollOn, {5, 5}, {{5, 0}, {5, 0}}},
        {"a negative digit shows 0",
         CCounterDigit::kRollOn,
         {3, -7},
         Join({{{3, 0}}, Roll(3), Roll(4), Roll(5), Roll(6), Roll(7), Roll(8), Roll(9), {{0, 0}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCounterDigit cell;
        cell.SetMode(c.mode);
        std::vector<Frame> frames;
        for (int digit : c.digits) {
            cell.ShowDigit(digit);
            frames = cell.Paint();
        }
        EXPECT_EQ(frames, c.last);
        EXPECT_FALSE(cell.IsDirty());
        // Painted again without a change: the one resting frame.
        EXPECT_EQ(cell.Paint(), std::vector<Frame>{c.last.back()});
    }
}

TEST(OdometerDigitsTest, NumbersFillTheCellsFromTheRight) {
    struct Case {
        const char* name;
        int cells;
        int number;
        bool shown;
        std::vector<int> targets; // cell 0 (rightmost) first
    } const cases[] = {
        {"fewer digits than cells", 5, 42, true, {2, 4, 0, 0, 0}},
        {"as many digits as cells", 3, 907, true, {7, 0, 9}},
        {"one digit too many", 3, 1000, false, {0, 0, 0}},
        {"a minus sign shows 0", 4, -12, true, {2, 1, 0, 0}},
        {"zero changes nothing", 3, 0, true, {0, 0, 0}},
        {"twenty cells at most", 25, 2147483647, true, {7, 4, 6, 3, 8, 4, 7, 4, 1, 2,
                                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COdometerDigits odometer(c.cells);
        for (int i = 0; i < odometer.GetCellCount(); ++i)
            odometer.Cell(i).Paint();
        EXPECT_EQ(odometer.ShowNumber(c.number), c.shown);
        std::vector<int> targets;
        for (int i = 0; i < odometer.GetCellCount(); ++i)
            targets.push_back(odometer.Cell(i).GetTarget());
        EXPECT_EQ(targets, c.targets);
        const bool changed = c.shown && c.number != 0;
        EXPECT_EQ(odometer.Cell(0).IsDirty(), changed);
    }
}

TEST(OdometerDigitsTest, ClearBlanksEveryCell) {
    COdometerDigits odometer(4);
    odometer.SetMode(CCounterDigit::kRollOn);
    odometer.ShowNumber(1234);
    for (int i = 0; i < 4; ++i)
        odometer.Cell(i).Paint();
    odometer.Clear();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(odometer.Cell(i).IsBlank());
        EXPECT_EQ(odometer.Cell(i).Paint(), (std::vector<Frame>{{CCounterDigit::kBlank, 0}}));
    }
}

} // namespace
