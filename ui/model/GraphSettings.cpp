#include "ui/model/GraphSettings.h"

#include "core/IniFile.h"
#include "core/Log.h"
#include "core/SettingsFile.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kGeneral = "General Settings";
constexpr const char* kGraph = "Graph Settings";
constexpr const char* kMeter = "Meter Settings";

// A scale number as the controls can draw it: NaN (a file's "nan") is 0, anything beyond the
// page's range stops at its edge.
double ScaleNumber(double value) {
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, -CGraphSettings::kScaleLimit, CGraphSettings::kScaleLimit);
}

// A colour value is 0x00BBGGRR; the byte above belongs to no channel.
ChartColor ColorNumber(int value) {
    return static_cast<ChartColor>(value) & 0xFFFFFFu;
}

void ReadText(const CIniFile& file, const char* key, const char* defaultValue, std::string& field) {
    std::string text;
    if (file.GetString(key, text, defaultValue, 255) != 0)
        field = text;
}

ChartColor ReadColor(const CIniFile& file, const char* key, ChartColor defaultValue) {
    return ColorNumber(file.GetInt(key, static_cast<int>(defaultValue)));
}

} // namespace

std::string CGraphSettings::PathFor(const std::string& folder, const char* format, int controlId) {
    return folder + "/" + StrFormat(format, controlId);
}

int CGraphSettings::Read() {
    const SettingsFileText text = ReadSettingsFile(m_fileName);
    if (text.status == LoadStatus::Missing)
        return 0;
    if (text.status == LoadStatus::Unreadable) {
        LogWarning("Graph settings file '%s' cannot be used (%s); the control keeps its settings",
                   m_fileName.c_str(), text.reason.c_str());
        return 0;
    }
    if (const size_t line = FindBinaryLine(text.text)) {
        LogWarning("Graph settings file '%s' cannot be used (line %zu holds binary data); the "
                   "control keeps its settings",
                   m_fileName.c_str(), line);
        return 0;
    }
    CIniFile file(m_fileName);
    file.Open();
    file.SetSection(kGeneral);
    ReadText(file, "Title", "Undefined", title);
    autoScaling = file.GetBool("Auto Scaling", true);
    lowValue = ScaleNumber(file.GetDouble("Low Value", 0.0));
    highValue = ScaleNumber(file.GetDouble("High Value", 100.0));
    warningLevel = ScaleNumber(file.GetDouble("Warning Level", 0.0));
    errorLevel = ScaleNumber(file.GetDouble("Error Level", 0.0));
    file.SetSection(kGraph);
    stepSize = file.GetInt("Step Size", 2);
    graphBackColor = ReadColor(file, "BK Color", 0x000000);
    gridColor = ReadColor(file, "Grid Color", 0x008000);
    lineColor = ReadColor(file, "Line Color", 0x80FF80);
    file.SetSection(kMeter);
    ReadText(file, "Label", "", label);
    meterBackColor = ReadColor(file, "BK Color", 0x000000);
    barColor = ReadColor(file, "Bar Color", 0x80FF80);
    barBackColor = ReadColor(file, "Bar BK Color", 0x006000);
    warningColor = ReadColor(file, "Warning Color", 0x00FFFF);
    errorColor = ReadColor(file, "Error Color", 0x0000FF);
    if (const std::string problem = file.GetLoadProblem(); !problem.empty())
        LogWarning("Graph settings file '%s': %s; those keys read as 0 or their defaults",
                   m_fileName.c_str(), problem.c_str());
    file.Close();
    return 1;
}

int CGraphSettings::Write() const {
    CIniFile file(m_fileName);
    file.Open();
    const auto color = [&](const char* key, ChartColor value) {
        file.WriteInt(key, static_cast<int>(value));
    };
    file.SetSection(kGeneral);
    file.WriteString("Title", title);
    file.WriteBool("Auto Scaling", autoScaling);
    file.WriteDouble("Low Value", lowValue);
    file.WriteDouble("High Value", highValue);
    file.WriteDouble("Warning Level", warningLevel);
    file.WriteDouble("Error Level", errorLevel);
    file.SetSection(kGraph);
    file.WriteInt("Step Size", stepSize);
    color("BK Color", graphBackColor);
    color("Grid Color", gridColor);
    color("Line Color", lineColor);
    file.SetSection(kMeter);
    file.WriteString("Label", label);
    color("BK Color", meterBackColor);
    color("Bar Color", barColor);
    color("Bar BK Color", barBackColor);
    color("Warning Color", warningColor);
    color("Error Color", errorColor);
    file.Flush();
    return 1;
}
