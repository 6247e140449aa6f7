#pragma once

#include "ui/controls/MeterControl.h"
#include "ui/controls/ScrollLineGraph.h"
#include "ui/model/GraphSettings.h"

#include <QWidget>

#include <functional>
#include <string>

class CGraphPropertySheet;
class QLabel;

// One quantity shown twice: a title line across the top, a scrolling line graph on the left
// 85 % and a bar meter on the right 15 %; every value goes to both. Its settings live in
// "%d.grf" (its control number) in the working folder; its menu clears, resets to the values it
// had before its file was read, and opens the "Graph Properties" sheet.
class CGraphMeterControl : public QWidget {
public:
    CGraphMeterControl(const std::string& title, int ctrlId, QWidget* parent = nullptr);

    int CtrlId() const { return m_ctrlId; }
    CScrollLineGraph* Graph() const { return m_graph; }
    CMeterControl* Meter() const { return m_meter; }
    QLabel* TitleLine() const { return m_titleLine; }
    std::string GetTitle() const;

    void AddValue(double value);
    void SetTitle(const std::string& title);
    void SetUnits(const std::string& units);
    void SetLowValue(double low);
    void SetHighValue(double high);
    void SetWarningLevel(double level);
    void SetErrorLevel(double level);
    void SetStepSize(int step);
    void SetGridColor(ChartColor color);
    void SetLineColor(ChartColor color);
    void SetBackgroundColor(ChartColor color);
    void SetBarColor(ChartColor color);
    void SetBarBackgroundColor(ChartColor color);
    void SetWarningColor(ChartColor color);
    void SetErrorColor(ChartColor color);
    void Clear();

    void CollectSettings();
    void ApplySettings();
    void LoadSettings();
    void SaveSettings();
    std::string SettingsPath() const;
    const CGraphSettings& DefaultSettings() const { return m_defaultSettings; }
    const CGraphSettings& CurrentSettings() const { return m_currentSettings; }

    void RunCommand(unsigned id);
    using SheetRunner = std::function<bool(CGraphPropertySheet& sheet)>;
    void SetSheetRunner(SheetRunner runner) { m_sheetRunner = std::move(runner); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowProperties();

    const int m_ctrlId;
    CGraphSettings m_defaultSettings;
    CGraphSettings m_currentSettings;
    CScrollLineGraph* m_graph = nullptr;
    CMeterControl* m_meter = nullptr;
    QLabel* m_titleLine = nullptr;
    SheetRunner m_sheetRunner;
};
