#pragma once

#include "tests/ui/mainview/QtTestApp.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testkit {

// Runs `act` on the first modal dialog of type T once it is up (the caller then opens it with
// exec); the dialog is closed with `act`'s own OK or Cancel.
template <typename T>
void WhenModal(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

// A screenshot of a settings window under artifacts/settings/, named for the platform it was
// taken on (offscreen, or "-xcb" on an X server).
inline void SaveSettingsScreenshot(QWidget& widget, const QString& name) {
    SaveScreenshot(widget, IsXcbRun() ? name + "-xcb" : name);
}

} // namespace testkit
