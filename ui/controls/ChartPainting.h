#pragma once

#include "ui/model/ChartTypes.h"

#include <QColor>
#include <QRect>

// Small helpers the chart controls share to paint their models' pictures.

// A colour of the charts' tables (0x00BBGGRR).
inline QColor ToQColor(ChartColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// A model rectangle (right and bottom exclusive).
inline QRect ToQRect(const ChartRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}
