#include "QtTestApp.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>

namespace testkit {

void EnsureQtApp() {
    if (QApplication::instance())
        return;
    // Window tests never need a display, whatever the shell that runs them has set.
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
