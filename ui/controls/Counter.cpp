#include "ui/controls/Counter.h"

#include <QPainter>
#include <QTimer>

CCounter::CCounter(QWidget* parent, CCounterDigit* digit)
    : QWidget(parent), m_digit(digit != nullptr ? digit : &m_own) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kCellSize, kCellSize);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { NextFrame(); });
}

void CCounter::ShowDigit(int digit) {
    m_digit->ShowDigit(digit);
    Refresh();
}

void CCounter::Refresh() {
    const std::vector<CCounterDigit::Frame> frames = m_digit->Paint();
    if (m_frameDelay <= 0 || frames.size() == 1) {
        m_pending.clear();
        m_timer->stop();
        m_frame = frames.back();
        update();
        return;
    }
    m_pending.assign(frames.begin(), frames.end());
    NextFrame();
    m_timer->start(m_frameDelay);
}

void CCounter::NextFrame() {
    if (m_pending.empty()) {
        m_timer->stop();
        return;
    }
    m_frame = m_pending.front();
    m_pending.pop_front();
    update();
}

void CCounter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown again: the digit at rest, without a roll.
    if (!m_pending.empty()) {
        m_frame = m_pending.back();
        m_pending.clear();
        m_timer->stop();
    }
}

void CCounter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.strip == CCounterDigit::kBlank)
        return;
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x00, 0xFF, 0xFF));
    // Image k of a strip rolls its digit up by 2k pixels, the next digit coming in below.
    const int shift = m_frame.image * kCellSize / CCounterDigit::kImagesPerStrip;
    const QRect cell(0, -shift, kCellSize, kCellSize);
    painter.drawText(cell, Qt::AlignCenter, QString::number(m_frame.strip));
    if (shift > 0)
        painter.drawText(cell.translated(0, kCellSize), Qt::AlignCenter,
                         QString::number((m_frame.strip + 1) % 10));
}
