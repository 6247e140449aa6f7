#pragma once

#include "ui/model/ChartTypes.h"

#include <string>

// The settings file of a graph meter ("%d.grf") or a meter ("%d.mtr"): title, units, step,
// scale and the eight colours, in three INI sections. The owning control copies its current
// values in before a read, so a key the file lacks takes the table's default while the two
// texts keep the control's own.
class CGraphSettings {
public:
    // The range the Scales page accepts; a file's number outside it is clamped to it.
    static constexpr double kScaleLimit = 5000000.0;

    std::string title;
    int stepSize = 0;
    std::string label; // the meter's units
    bool autoScaling = false;
    double lowValue = 0.0;
    double highValue = 0.0;
    double warningLevel = 0.0;
    double errorLevel = 0.0;
    ChartColor graphBackColor = 0;
    ChartColor gridColor = 0;
    ChartColor lineColor = 0;
    ChartColor meterBackColor = 0;
    ChartColor barColor = 0;
    ChartColor barBackColor = 0;
    ChartColor warningColor = 0;
    ChartColor errorColor = 0;

    void SetFileName(std::string path) { m_fileName = std::move(path); }
    const std::string& GetFileName() const { return m_fileName; }

    // 0, changing nothing, when there is no file at the path, or when what is there cannot be
    // a settings file (unreadable, binary data: logged); otherwise every key is read and 1 is
    // returned. A number that is not one reads as 0; numbers beyond the Scales page's range,
    // and colours beyond 0xFFFFFF, are brought inside it.
    int Read();
    // Writes every key, section by section; 1 (a failed write is logged and otherwise ignored).
    int Write() const;

    // The file's name for a control: its identifier in `format` ("%d.grf", "%d.mtr") after
    // `folder` and one separator.
    static std::string PathFor(const std::string& folder, const char* format, int controlId);

private:
    std::string m_fileName;
};
