#include "ui/controls/Odom.h"

#include "platform/UserPrompt.h"
#include "ui/controls/Counter.h"

COdom::COdom(int cells, int mode, QWidget* parent) : QWidget(parent), m_digits(cells) {
    m_digits.SetMode(mode);
    for (int i = 0; i < m_digits.GetCellCount(); ++i) {
        auto* cell = new CCounter(this, &m_digits.Cell(i));
        cell->setObjectName("65535");
        // The odometer's cells never wait between frames.
        cell->SetFrameDelay(0);
        cell->Refresh();
        m_cells.push_back(cell);
    }
    resize(CCounter::kCellSize * m_digits.GetCellCount(), CCounter::kCellSize);
}

void COdom::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int right = width();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const int x = right - CCounter::kCellSize * static_cast<int>(i + 1);
        m_cells[i]->setGeometry(x, 0, CCounter::kCellSize, height());
    }
}

void COdom::ShowNumber(int number) {
    if (number == 0)
        return;
    if (!m_digits.ShowNumber(number)) {
        UserPrompt::MessageBox(COdometerDigits::kTooManyDigits,
                               COdometerDigits::kTooManyDigitsCaption, PromptButtons::Ok,
                               PromptIcon::Error);
        return;
    }
    for (CCounter* cell : m_cells)
        if (cell->Digit().IsDirty())
            cell->Refresh();
}

void COdom::Clear() {
    m_digits.Clear();
    for (CCounter* cell : m_cells)
        cell->Refresh();
}

void COdom::SetMode(int mode) {
    m_digits.SetMode(mode);
}
