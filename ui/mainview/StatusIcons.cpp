#include "ui/mainview/StatusIcons.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kIconSize = 16;

QIcon Dot(const QColor& fill) {
    QPixmap picture(kIconSize, kIconSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(picture);
}

// An arrow inside the dot tells the endpoint's side of its call.
QIcon Arrow(const QColor& fill, bool pointsIn) {
    QPixmap picture(kIconSize, kIconSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(QPen(Qt::white, 2));
    const QPointF left(4.5, 8), right(11.5, 8);
    const QPointF tip = pointsIn ? left : right;
    const QPointF back = pointsIn ? QPointF(7.5, 5) : QPointF(8.5, 5);
    const QPointF back2 = pointsIn ? QPointF(7.5, 11) : QPointF(8.5, 11);
    painter.drawLine(left, right);
    painter.drawLine(tip, back);
    painter.drawLine(tip, back2);
    return QIcon(picture);
}

} // namespace

std::vector<QIcon> MakeStatusIcons() {
    return {Dot(QColor(0x2e, 0xa0, 0x43)), Dot(QColor(0xe8, 0xc2, 0x1c)),
            Dot(QColor(0xd0, 0x21, 0x21)), Dot(QColor(0x2f, 0x6f, 0xd6)),
            Dot(QColor(0x9a, 0x9a, 0x9a)), Dot(QColor(0xef, 0x85, 0x1a))};
}

std::vector<QIcon> MakeEndpointIcons() {
    return {Arrow(QColor(0x2e, 0xa0, 0x43), true), Arrow(QColor(0x2f, 0x6f, 0xd6), false),
            Dot(QColor(0x9a, 0x9a, 0x9a))};
}
