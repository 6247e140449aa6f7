#pragma once

#include "ui/model/GraphSettings.h"

#include <optional>
#include <string>

// The three pages of the "Graph Properties" and "Meter Properties" sheets without a toolkit:
// what each field holds, and the exchange of OK that checks the fields in the dialog's order,
// stopping at the first that fails with the class library's standard message. The Qt pages
// only show these fields and the message.

// Control numbers of the pages' fields.
inline constexpr int kGraphTitleEdit = 1067;
inline constexpr int kMeterUnitsEdit = 1068;
inline constexpr int kStepSizeEdit = 1069;
inline constexpr int kAutoScalingCheck = 1070;
inline constexpr int kLowValueEdit = 1071;
inline constexpr int kHighValueEdit = 1072;
inline constexpr int kWarningLevelEdit = 1073;
inline constexpr int kErrorLevelEdit = 1074;

inline constexpr size_t kGraphTitleMaxChars = 64;
inline constexpr size_t kMeterUnitsMaxChars = 8;
inline constexpr int kStepSizeMin = 1;
inline constexpr int kStepSizeMax = 20;

// The field that kept the sheet open, and why.
struct GraphFieldProblem {
    int controlId = 0;
    std::string message;
};

// The texts of the pages' edits as the operator left them, and the check box.
struct GraphSheetTexts {
    std::string title;
    std::string units;
    std::string step;
    bool autoScaling = false;
    std::string errorLevel;
    std::string warningLevel;
    std::string lowValue;
    std::string highValue;
};

// The texts the pages show for these settings (numbers as the dialog writes them).
GraphSheetTexts MakeGraphSheetTexts(const CGraphSettings& settings);

// "General": title (at most 64 characters), units (at most 8), step (an integer, 1 to 20).
// On success the three go into `settings`.
std::optional<GraphFieldProblem> ExchangeGeneralPage(const GraphSheetTexts& texts,
                                                     CGraphSettings& settings);
// "Scales": the check box, then error, warning, low and high, each a number from -5000000 to
// 5000000. Low and high are not checked against each other: the controls keep a scale whose
// top is not above its bottom drawable. On success the five go into `settings`.
std::optional<GraphFieldProblem> ExchangeScalesPage(const GraphSheetTexts& texts,
                                                    CGraphSettings& settings);
// The sheet's OK: the pages in order, General then Scales (Colors has nothing to check).
std::optional<GraphFieldProblem> ExchangeGraphSheet(const GraphSheetTexts& texts,
                                                    CGraphSettings& settings);
