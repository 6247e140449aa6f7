#include "QtTestApp.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <string_view>

namespace testkit {

bool IsXcbRun() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    return platform != nullptr && std::string_view(platform) == "xcb" && display != nullptr &&
           *display != '\0';
}

void EnsureQtApp() {
    if (QApplication::instance())
        return;
    // Window tests never need a display, whatever the shell that runs them has set; only a
    // run under an X server of its own (xvfb-run) that asks for it gets real windows.
    if (!IsXcbRun())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "ui_mainview_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

std::filesystem::path SaveScreenshot(QWidget& widget, const QString& name) {
    const std::filesystem::path folder = VANTORA_ARTIFACT_DIR;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name.toStdString() + ".png");
    widget.grab().save(QString::fromStdString(file.string()), "PNG");
    return file;
}

} // namespace testkit
