#pragma once

#include "ui/model/OdometerDigits.h"

#include <QWidget>

#include <deque>

class QTimer;

// One rolling digit on screen, 16 pixels square: cyan digits on black. A change rolls through
// its frames one per frame delay on a timer, so painting never waits; with no delay the cell
// shows the change's last frame at once.
class CCounter : public QWidget {
public:
    static constexpr int kCellSize = 16;

    // `digit` is the cell's state when an odometer holds it; without one the cell keeps its
    // own.
    explicit CCounter(QWidget* parent = nullptr, CCounterDigit* digit = nullptr);

    // The digit to show (10: blank), as the cell's message gives it.
    void ShowDigit(int digit);
    // Plays the change that waits in the cell's state.
    void Refresh();
    void SetFrameDelay(int milliseconds) { m_frameDelay = milliseconds; }
    void SetMode(int mode) { m_digit->SetMode(mode); }

    CCounterDigit& Digit() { return *m_digit; }
    CCounterDigit::Frame CurrentFrame() const { return m_frame; }
    // Frames of the change in hand still to be shown.
    size_t PendingFrames() const { return m_pending.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void NextFrame();

    CCounterDigit m_own;
    CCounterDigit* m_digit;
    int m_frameDelay = 0;
    CCounterDigit::Frame m_frame{CCounterDigit::kBlank, 0};
    std::deque<CCounterDigit::Frame> m_pending;
    QTimer* m_timer = nullptr;
};
