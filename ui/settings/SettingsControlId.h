#pragma once

#include <QString>

// Names a page's control after its id, as the sheet finds it for the focus after a refusal.
template <typename T>
T* WithControlId(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}
