// The exchange of the graph property sheet's pages: the order in which the fields are checked,
// the first failure that keeps the sheet open, and what a passed page hands back.
#include "ui/model/GraphSheetRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

GraphSheetTexts GoodTexts() {
    GraphSheetTexts texts;
    texts.title = "Active Calls";
    texts.units = "calls";
    texts.step = "2";
    texts.autoScaling = true;
    texts.errorLevel = "90";
    texts.warningLevel = "75";
    texts.lowValue = "0";
    texts.highValue = "100";
    return texts;
}

TEST(GraphSheetRulesTest, TheFirstFieldThatFailsIsTheOneReported) {
    const std::string number = "Enter a number between -5000000 and 5000000.";
    struct Case {
        const char* name;
        void (*change)(GraphSheetTexts&);
        int controlId; // 0: the sheet passes
        const char* message;
    } const cases[] = {
        {"all good", [](GraphSheetTexts&) {}, 0, ""},
        {"title of 64", [](GraphSheetTexts& t) { t.title = std::string(64, 'x'); }, 0, ""},
        {"title of 65", [](GraphSheetTexts& t) { t.title = std::string(65, 'x'); }, kGraphTitleEdit,
         "Enter no more than 64 characters."},
        {"units of 9", [](GraphSheetTexts& t) { t.units = "123456789"; }, kMeterUnitsEdit,
         "Enter no more than 8 characters."},
        {"step 0", [](GraphSheetTexts& t) { t.step = "0"; }, kStepSizeEdit,
         "Enter an integer between 1 and 20."},
        {"step 21", [](GraphSheetTexts& t) { t.step = "21"; }, kStepSizeEdit,
         "Enter an integer between 1 and 20."},
        {"step 20", [](GraphSheetTexts& t) { t.step = "20"; }, 0, ""},
        {"step empty", [](GraphSheetTexts& t) { t.step = ""; }, kStepSizeEdit, "Enter an integer."},
        {"title before step",
         [](GraphSheetTexts& t) {
             t.title = std::string(65, 'x');
             t.step = "0";
         },
         kGraphTitleEdit, "Enter no more than 64 characters."},
        {"error level out", [](GraphSheetTexts& t) { t.errorLevel = "5000001"; }, kErrorLevelEdit,
         number.c_str()},
        {"error before warning, low and high",
         [](GraphSheetTexts& t) {
             t.errorLevel = "-5000001";
             t.warningLevel = "9e9";
             t.lowValue = "x";
             t.highValue = "x";
         },
         kErrorLevelEdit, number.c_str()},
        {"warning before low",
         [](GraphSheetTexts& t) {
             t.warningLevel = "9e9";
             t.lowValue = "x";
         },
         kWarningLevelEdit, number.c_str()},
        {"low not a number", [](GraphSheetTexts& t) { t.lowValue = "1O"; }, kLowValueEdit,
         "Enter a number."},
        {"high out", [](GraphSheetTexts& t) { t.highValue = "-6000000"; }, kHighValueEdit,
         number.c_str()},
        {"edges pass",
         [](GraphSheetTexts& t) {
             t.lowValue = "-5000000";
             t.highValue = "5000000";
         },
         0, ""},
        {"high equal to low is not checked here",
         [](GraphSheetTexts& t) {
             t.lowValue = "50";
             t.highValue = "50";
         },
         0, ""},
        {"general before scales",
         [](GraphSheetTexts& t) {
             t.step = "99";
             t.highValue = "x";
         },
         kStepSizeEdit, "Enter an integer between 1 and 20."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphSheetTexts texts = GoodTexts();
        c.change(texts);
        CGraphSettings settings;
        settings.stepSize = 9;
        const std::optional<GraphFieldProblem> problem = ExchangeGraphSheet(texts, settings);
        if (c.controlId == 0) {
            EXPECT_FALSE(problem.has_value()) << problem->message;
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->controlId, c.controlId);
        EXPECT_EQ(problem->message, c.message);
        // A sheet that stays open hands nothing back.
        EXPECT_EQ(settings.stepSize, 9);
    }
}

TEST(GraphSheetRulesTest, APassedSheetHandsBackEveryField) {
    CGraphSettings settings;
    settings.barColor = 0x123456;
    ASSERT_FALSE(ExchangeGraphSheet(GoodTexts(), settings).has_value());
    EXPECT_EQ(settings.title, "Active Calls");
    EXPECT_EQ(settings.label, "calls");
    EXPECT_EQ(settings.stepSize, 2);
    EXPECT_TRUE(settings.autoScaling);
    EXPECT_EQ(settings.errorLevel, 90.0);
    EXPECT_EQ(settings.warningLevel, 75.0);
    EXPECT_EQ(settings.lowValue, 0.0);
    EXPECT_EQ(settings.highValue, 100.0);
    EXPECT_EQ(settings.barColor, 0x123456u);
}

TEST(GraphSheetRulesTest, ThePagesShowTheSettingsAsTheyStand) {
    CGraphSettings settings;
    settings.title = "t";
    settings.label = "u";
    settings.stepSize = 5;
    settings.lowValue = -2.5;
    settings.highValue = 1000000;
    const GraphSheetTexts texts = MakeGraphSheetTexts(settings);
    EXPECT_EQ(texts.step, "5");
    EXPECT_EQ(texts.lowValue, "-2.5");
    EXPECT_EQ(texts.highValue, "1000000");
    CGraphSettings back;
    EXPECT_FALSE(ExchangeGraphSheet(texts, back).has_value());
    EXPECT_EQ(back.highValue, 1000000.0);
}

} // namespace
