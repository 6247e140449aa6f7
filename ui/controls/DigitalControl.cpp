#include "ui/controls/DigitalControl.h"

#include "ui/controls/ChartPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

CDigitalControl::CDigitalControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The panel takes the desktop's button face, as the other faces of the form do.
    const QColor face = palette().color(QPalette::Button);
    m_scale.SetFrameColors(FromQColor(face), m_scale.GetHighlightColor(), m_scale.GetShadowColor());
}

void CDigitalControl::SetValue(double value) {
    m_scale.SetValue(value);
    Redraw();
}

void CDigitalControl::Redraw() {
    repaint();
}

void CDigitalControl::paintEvent(QPaintEvent*) {
    ++m_paintCount;
    const CDigitalScale::Picture picture = m_scale.Layout(width(), height());
    const int w = picture.width;
    const int h = picture.height;
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_scale.GetBackColor()));
    painter.setPen(ToQColor(m_scale.GetHighlightColor()));
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, 1, w, 1);
    painter.drawLine(0, 0, 0, h);
    painter.drawLine(1, 0, 1, h);
    painter.setPen(ToQColor(m_scale.GetShadowColor()));
    painter.drawLine(0, h, w, h);
    painter.drawLine(0, h - 1, w, h - 1);
    painter.drawLine(w, 0, w, h);
    painter.drawLine(w - 1, 0, w - 1, h);
    if (!picture.hasBand)
        return;

    for (const CDigitalScale::Band& band : picture.bands) {
        const QRect area = ToQRect(band.rect);
        QLinearGradient gradient(area.topLeft(),
                                 picture.horizontal ? area.topRight() : area.bottomLeft());
        gradient.setColorAt(0, ToQColor(band.from));
        gradient.setColorAt(1, ToQColor(band.to));
        painter.fillRect(area, gradient);
    }
    const QColor pointer = ToQColor(m_scale.GetPointerColor());
    painter.setPen(pointer);
    painter.setBrush(pointer);
    for (const CDigitalScale::Triangle& triangle : picture.pointers)
        painter.drawPolygon(
            QPolygon({QPoint(triangle.x[0], triangle.y[0]), QPoint(triangle.x[1], triangle.y[1]),
                      QPoint(triangle.x[2], triangle.y[2])}));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ToQColor(m_scale.GetTickColor()));
    for (const CDigitalScale::Line& tick : picture.ticks)
        painter.drawLine(tick.x1, tick.y1, tick.x2, tick.y2);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(ToQColor(m_scale.GetLabelColor()));
    const QFontMetrics metrics(font);
    for (const CDigitalScale::Label& label : picture.labels)
        painter.drawText(label.x, label.y + metrics.ascent(), QString::fromStdString(label.text));
}
