#pragma once

#include "ui/model/ChartTypes.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <string>

// Small helpers the chart controls share to paint their models' pictures.

// A colour of the charts' tables (0x00BBGGRR).
inline QColor ToQColor(ChartColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The other way: a colour picked in a dialog as a colour of the charts' tables.
inline ChartColor FromQColor(const QColor& color) {
    return static_cast<ChartColor>(color.red()) | (static_cast<ChartColor>(color.green()) << 8) |
           (static_cast<ChartColor>(color.blue()) << 16);
}

// A model text as Qt shows it.
inline QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

// A model rectangle (right and bottom exclusive).
inline QRect ToQRect(const ChartRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}
