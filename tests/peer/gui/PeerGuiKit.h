#pragma once

#include "tests/ui/settings/SettingsDialogKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace testkit {

// The child of a dialog named after its control number.
template <typename T>
T* PeerControl(QWidget& dialog, int id) {
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

inline void ClickControl(QWidget& dialog, int id) {
    auto* button = PeerControl<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << id;
    // A check box takes a click on its box or its text, not on the rest of its row.
    if (button->isCheckable())
        button->click();
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

// Runs the user-interface thread's events until `done` holds or `timeout` passes.
inline bool ProcessUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// As WhenModal, for the first modal dialog of that object name.
inline void WhenModalNamed(const QString& name, std::function<void(QDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        auto* dialog = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != name)
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

// A screenshot of a peer window under artifacts/peer/ ("-xcb" on an X server).
inline void SavePeerScreenshot(QWidget& widget, const QString& name) {
    SaveSettingsScreenshot(widget, name);
}

} // namespace testkit
