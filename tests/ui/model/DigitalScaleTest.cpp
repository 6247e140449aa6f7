// The moving-scale read-out's state: the value at the pointers, the ticks and numbers that
// slide under them, both orientations, and a range without a span.
#include "ui/model/DigitalScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LabelTexts(const CDigitalScale::Picture& picture) {
    std::vector<std::string> texts;
    for (const CDigitalScale::Label& label : picture.labels)
        texts.push_back(label.text);
    return texts;
}

TEST(DigitalScaleTest, TheValueAtThePointersStaysInsideTheRange) {
    struct Case {
        double low;
        double high;
        double value;
        double shown;
    } const cases[] = {
        {0, 100, 40, 40}, {0, 100, 140, 100}, {0, 100, -5, 0}, {10, 20, 15, 15}, {50, 50, 70, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CDigitalScale scale;
        scale.SetRange(c.low, c.high);
        scale.SetValue(c.value);
        EXPECT_EQ(scale.ShownValue(), c.shown);
    }
}

TEST(DigitalScaleTest, TheScaleSlidesSoThatTheValueStandsAtTheCentre) {
    struct Case {
        const char* name;
        int orientation;
        double high;
        double value;
        std::vector<std::string> labels;
    } const cases[] = {
        // 300 x 40: F = 280, pitch 14, numbered ticks every 56 pixels and 20 units.
        {"horizontal at 0: no negative numbers",
         CDigitalScale::kHorizontal,
         100,
         0,
         {"0", "20", "40"}},
        {"horizontal at 50", CDigitalScale::kHorizontal, 100, 50, {"20", "40", "60", "80"}},
        {"horizontal at the top",
         CDigitalScale::kHorizontal,
         100,
         100,
         {"60", "80", "100", "120", "140"}},
        {"horizontal, a full scale of 250",
         CDigitalScale::kHorizontal,
         250,
         125,
         {"50", "100", "150", "200"}},
        // Vertical in 40 x 300: numbers stand at their tops, negative ones too.
        {"vertical at 0", CDigitalScale::kVertical, 100, 0, {"-40", "-20", "0", "20", "40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDigitalScale scale;
        scale.SetOrientation(c.orientation);
        scale.SetRange(0, c.high);
        scale.SetValue(c.value);
        const bool horizontal = c.orientation == CDigitalScale::kHorizontal;
        const CDigitalScale::Picture picture =
            horizontal ? scale.Layout(300, 40) : scale.Layout(40, 300);
        std::vector<std::string> labels = LabelTexts(picture);
        if (!horizontal)
            std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
                return std::stoi(a) < std::stoi(b);
            });
        EXPECT_EQ(labels, c.labels);
        const int extent = horizontal ? picture.width : picture.height;
        for (const CDigitalScale::Line& tick : picture.ticks) {
            const int at = horizontal ? tick.x1 : tick.y1;
            EXPECT_GT(at, 10);
            EXPECT_LT(at, extent - 10);
        }
        for (const CDigitalScale::Label& label : picture.labels) {
            const int at = horizontal ? label.x : label.y;
            EXPECT_GT(at, 12) << label.text;
            EXPECT_LT(at, extent - 20) << label.text;
        }
    }
}

TEST(DigitalScaleTest, TheCentreTickIsUnderThePointers) {
    CDigitalScale scale;
    scale.SetRange(0, 100);
    scale.SetValue(40);
    const CDigitalScale::Picture picture = scale.Layout(300, 40);
    // The numbered tick of 40 stands at the band's centre, where both pointers point.
    const bool centred = std::any_of(picture.ticks.begin(), picture.ticks.end(),
                                     [](const auto& t) { return t.x1 == 150 && t.y2 == 20; });
    EXPECT_TRUE(centred);
    EXPECT_EQ(picture.pointers[0].x[2], 150);
    EXPECT_EQ(picture.pointers[1].y[2], 30);
}

TEST(DigitalScaleTest, AnOddSizeDrawsOnePixelSmaller) {
    CDigitalScale scale;
    const CDigitalScale::Picture picture = scale.Layout(301, 41);
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 40);
    EXPECT_EQ(picture.bands[0].rect.left, 10);
    EXPECT_EQ(picture.bands[0].rect.right, 10 + 150 - 9);
    EXPECT_EQ(picture.bands[1].rect.left, 150);
    EXPECT_EQ(picture.bands[1].rect.right, 290);
}

TEST(DigitalScaleTest, AnUnknownOrientationLeavesTheFrameAlone) {
    CDigitalScale scale;
    scale.SetOrientation(2);
    const CDigitalScale::Picture picture = scale.Layout(300, 40);
    EXPECT_FALSE(picture.hasBand);
    EXPECT_TRUE(picture.ticks.empty());
    EXPECT_TRUE(picture.labels.empty());
}

TEST(DigitalScaleTest, ARangeWithoutASpanIsDrawnAtItsBottom) {
    CDigitalScale scale;
    scale.SetRange(100, 100);
    scale.SetValue(100);
    const CDigitalScale::Picture picture = scale.Layout(300, 40);
    EXPECT_TRUE(picture.hasBand);
    // Every number is the bottom: the step between them is 0.
    for (const CDigitalScale::Label& label : picture.labels)
        EXPECT_EQ(label.text, "100");
}

} // namespace
