#include "ui/model/GraphSheetRules.h"

#include "platform/StrFormat.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// The class library's texts for a field that fails its exchange.
constexpr const char* kEnterInteger = "Enter an integer.";
constexpr const char* kEnterNumber = "Enter a number.";

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole text as a number, or none (an empty text, trailing letters, an overflow).
std::optional<long> ParseInteger(std::string_view text) {
    const std::string whole(Trimmed(text));
    if (whole.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(whole.c_str(), &end, 10);
    if (errno != 0 || end == whole.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(std::string_view text) {
    const std::string whole(Trimmed(text));
    if (whole.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(whole.c_str(), &end);
    if (errno != 0 || end == whole.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<GraphFieldProblem> CheckLength(int controlId, const std::string& text, size_t most) {
    if (text.size() <= most)
        return std::nullopt;
    return GraphFieldProblem{
        controlId, StrFormat("Enter no more than %d characters.", static_cast<int>(most))};
}

std::optional<GraphFieldProblem> ExchangeScale(int controlId, const std::string& text,
                                               double& field) {
    const std::optional<double> value = ParseNumber(text);
    if (!value)
        return GraphFieldProblem{controlId, kEnterNumber};
    if (*value < -CGraphSettings::kScaleLimit || *value > CGraphSettings::kScaleLimit)
        return GraphFieldProblem{controlId, StrFormat("Enter a number between %.*g and %.*g.", 15,
                                                      -CGraphSettings::kScaleLimit, 15,
                                                      CGraphSettings::kScaleLimit)};
    field = *value;
    return std::nullopt;
}

// As the dialog writes a double into its edit.
std::string NumberText(double value) {
    return StrFormat("%.*g", 15, value);
}

} // namespace

GraphSheetTexts MakeGraphSheetTexts(const CGraphSettings& settings) {
    GraphSheetTexts texts;
    texts.title = settings.title;
    texts.units = settings.label;
    texts.step = StrFormat("%d", settings.stepSize);
    texts.autoScaling = settings.autoScaling;
    texts.errorLevel = NumberText(settings.errorLevel);
    texts.warningLevel = NumberText(settings.warningLevel);
    texts.lowValue = NumberText(settings.lowValue);
    texts.highValue = NumberText(settings.highValue);
    return texts;
}

std::optional<GraphFieldProblem> ExchangeGeneralPage(const GraphSheetTexts& texts,
                                                     CGraphSettings& settings) {
    if (auto problem = CheckLength(kGraphTitleEdit, texts.title, kGraphTitleMaxChars))
        return problem;
    if (auto problem = CheckLength(kMeterUnitsEdit, texts.units, kMeterUnitsMaxChars))
        return problem;
    const std::optional<long> step = ParseInteger(texts.step);
    if (!step)
        return GraphFieldProblem{kStepSizeEdit, kEnterInteger};
    if (*step < kStepSizeMin || *step > kStepSizeMax)
        return GraphFieldProblem{kStepSizeEdit, StrFormat("Enter an integer between %d and %d.",
                                                          kStepSizeMin, kStepSizeMax)};
    settings.title = texts.title;
    settings.label = texts.units;
    settings.stepSize = static_cast<int>(*step);
    return std::nullopt;
}

std::optional<GraphFieldProblem> ExchangeScalesPage(const GraphSheetTexts& texts,
                                                    CGraphSettings& settings) {
    // Checked into a copy: a page that fails changes none of its fields.
    CGraphSettings checked = settings;
    checked.autoScaling = texts.autoScaling;
    if (auto problem = ExchangeScale(kErrorLevelEdit, texts.errorLevel, checked.errorLevel))
        return problem;
    if (auto problem = ExchangeScale(kWarningLevelEdit, texts.warningLevel, checked.warningLevel))
        return problem;
    if (auto problem = ExchangeScale(kLowValueEdit, texts.lowValue, checked.lowValue))
        return problem;
    if (auto problem = ExchangeScale(kHighValueEdit, texts.highValue, checked.highValue))
        return problem;
    settings = checked;
    return std::nullopt;
}

std::optional<GraphFieldProblem> ExchangeGraphSheet(const GraphSheetTexts& texts,
                                                    CGraphSettings& settings) {
    CGraphSettings checked = settings;
    if (auto problem = ExchangeGeneralPage(texts, checked))
        return problem;
    if (auto problem = ExchangeScalesPage(texts, checked))
        return problem;
    settings = checked;
    return std::nullopt;
}
