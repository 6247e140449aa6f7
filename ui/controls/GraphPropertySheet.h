#pragma once

#include "ui/model/GraphSettings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The "Graph Properties" and "Meter Properties" sheets: the pages "General", "Scales" and
// "Colors" in that order, filled from the owner's settings. OK runs the pages' exchange
// (ui/model/GraphSheetRules): the first field that fails keeps the sheet open on it with the
// standard message; otherwise Settings() holds what the operator chose.
class CGraphPropertySheet : public QDialog {
public:
    // The colour buttons in the order of the page: graph background, grid, line, meter
    // background, bar, bar background, warnings, errors.
    static constexpr int kColorCount = 8;

    CGraphPropertySheet(const QString& caption, const CGraphSettings& settings,
                        QWidget* parent = nullptr);

    const CGraphSettings& Settings() const { return m_settings; }

    QTabWidget* Pages() const { return m_pages; }
    QLineEdit* Edit(int controlId) const;
    QCheckBox* AutoScaling() const { return m_autoScaling; }
    QPushButton* ColorButton(int index) const { return m_colorButtons[static_cast<size_t>(index)]; }
    // The colour a button holds; what its dialog chose once it ended with OK.
    ChartColor HeldColor(int index) const { return m_colors[static_cast<size_t>(index)]; }
    void SetHeldColor(int index, ChartColor color);

    // OK as the button does it; false when a field kept the sheet open.
    bool TryAccept();

protected:
    void accept() override;

private:
    QWidget* MakeGeneralPage(const CGraphSettings& settings);
    QWidget* MakeScalesPage(const CGraphSettings& settings);
    QWidget* MakeColorsPage();
    void ChooseColor(int index);

    CGraphSettings m_settings;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_units = nullptr;
    QLineEdit* m_step = nullptr;
    QCheckBox* m_autoScaling = nullptr;
    QLineEdit* m_error = nullptr;
    QLineEdit* m_warning = nullptr;
    QLineEdit* m_low = nullptr;
    QLineEdit* m_high = nullptr;
    std::array<QPushButton*, kColorCount> m_colorButtons{};
    std::array<ChartColor, kColorCount> m_colors{};
};
