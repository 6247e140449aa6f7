#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

// What the meter family's controls share in painting: the sunken bevel of their panels.

// Two passes of a one-pixel sunken edge (grey up the left and along the top, white down the
// right and along the bottom), the rectangle shrinking by one pixel on every side after each;
// returns what is left inside.
inline QRect PaintSunkenBevel(QPainter& painter, QRect rect) {
    for (int pass = 0; pass < 2; ++pass) {
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(rect.left(), rect.bottom(), rect.left(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        painter.setPen(Qt::white);
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}
