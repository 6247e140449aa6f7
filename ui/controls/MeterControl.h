#pragma once

#include "ui/model/GraphSettings.h"
#include "ui/model/MeterBar.h"

#include <QWidget>

#include <functional>

class CGraphPropertySheet;

// A vertical bar meter on screen: paints its CMeterBar, keeps its settings in "%d.mtr" (its
// control number) in the working folder, and offers the graph menu for itself alone.
class CMeterControl : public QWidget {
public:
    explicit CMeterControl(int ctrlId, QWidget* parent = nullptr);

    int CtrlId() const { return m_ctrlId; }
    CMeterBar& Bar() { return m_bar; }
    const CMeterBar& Bar() const { return m_bar; }

    // Repaints only when the value changed.
    void SetValue(double value);
    void Clear() { SetValue(0.0); }

    // The settings file: the meter's values before the read become its defaults.
    void CollectSettings();
    void ApplySettings();
    void LoadSettings();
    void SaveSettings();
    std::string SettingsPath() const;
    const CGraphSettings& DefaultSettings() const { return m_defaultSettings; }
    const CGraphSettings& CurrentSettings() const { return m_currentSettings; }

    // A command of the menu, as its item runs it.
    void RunCommand(unsigned id);
    // How "Properties..." shows its sheet: true when it ended with OK. The default runs it
    // modally; tests fill and close it themselves.
    using SheetRunner = std::function<bool(CGraphPropertySheet& sheet)>;
    void SetSheetRunner(SheetRunner runner) { m_sheetRunner = std::move(runner); }
    int GetPaintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowProperties();

    const int m_ctrlId;
    CMeterBar m_bar;
    CGraphSettings m_defaultSettings;
    CGraphSettings m_currentSettings;
    SheetRunner m_sheetRunner;
    int m_paintCount = 0;
};
