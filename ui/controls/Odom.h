#pragma once

#include "ui/model/OdometerDigits.h"

#include <QWidget>

#include <vector>

class CCounter;

// An odometer on screen: up to 20 digit cells in a row, the first the rightmost, each 16
// pixels wide over the full height. A number with more digits than cells is refused with
// "Number has too many digits!".
class COdom : public QWidget {
public:
    COdom(int cells, int mode, QWidget* parent = nullptr);

    // As the odometer's messages: show a number (0 changes nothing), blank every cell, set the
    // cells' mode.
    void ShowNumber(int number);
    void Clear();
    void SetMode(int mode);

    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    CCounter* Cell(int index) const { return m_cells[static_cast<size_t>(index)]; }
    const COdometerDigits& Digits() const { return m_digits; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    COdometerDigits m_digits;
    std::vector<CCounter*> m_cells;
};
