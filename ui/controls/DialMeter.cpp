#include "ui/controls/DialMeter.h"

#include "ui/controls/ChartPainting.h"
#include "ui/controls/MeterPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

CDialMeter::CDialMeter(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDialMeter::Create(const QRect& rect) {
    m_face.Create(rect.width(), rect.height());
    setGeometry(rect.left(), rect.top(), m_face.GetWindowWidth(), m_face.GetWindowHeight());
}

void CDialMeter::SetValue(double value) {
    m_face.SetValue(value);
    repaint();
}

void CDialMeter::paintEvent(QPaintEvent*) {
    const CDialFace::Picture picture = m_face.Layout();
    const QColor face = ToQColor(m_face.GetFaceColor());
    const QColor frame = ToQColor(m_face.GetFrameColor());
    const QColor fill = ToQColor(m_face.GetFillColor());
    QPainter painter(this);
    painter.fillRect(rect(), frame);
    const QRect inside = PaintSunkenBevel(painter, rect());
    painter.fillRect(inside, face);

    const QRectF arc = ToQRect(picture.arc);
    // The sectors either side of the needle, over the top half; angles in sixteenths of a
    // degree, counter-clockwise from three o'clock.
    const double needle = std::clamp(picture.needleDegrees, 0.0, 180.0);
    painter.setPen(Qt::NoPen);
    if (picture.fillSwept) {
        painter.setBrush(fill);
        painter.drawPie(arc, 180 * 16, static_cast<int>((needle - 180.0) * 16));
    }
    if (picture.hatchRest) {
        painter.setBrush(QBrush(frame, Qt::DiagCrossPattern));
        painter.drawPie(arc, static_cast<int>(needle * 16), static_cast<int>(-needle * 16));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.arcMoveTo(arc, 180);
    outline.arcTo(arc, 180, -180);
    outline.closeSubpath();
    painter.drawPath(outline);
    painter.drawLine(picture.centreX, picture.centreY, picture.needleX, picture.needleY);
    painter.setBrush(face);
    painter.drawEllipse(QPoint(picture.centreX, picture.centreY), 10, 10);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QRect box = ToQRect(picture.textBox);
    painter.fillRect(box, face);
    painter.setPen(fill);
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text(picture.valueText));
    const int third = box.width() / 3;
    painter.drawText(QRect(box.left() + 2, box.top(), third, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text(picture.lowText));
    painter.drawText(QRect(box.right() - third - 2, box.top(), third, box.height()),
                     Qt::AlignRight | Qt::AlignVCenter, text(picture.highText));
}
