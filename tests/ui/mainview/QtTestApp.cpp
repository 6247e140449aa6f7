#include "QtTestApp.h"

#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace testkit {

bool IsXcbRun() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    return platform != nullptr && std::string_view(platform) == "xcb" && display != nullptr &&
           *display != '\0';
}

void ExpectPassesOnAnXServer(const std::string& filter, std::chrono::seconds timeout) {
    if (IsXcbRun())
        GTEST_SKIP() << "this run is on an X server already";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    TempDir dir;
    ChildProcess child;
    ASSERT_TRUE(child.Start("/usr/bin/xvfb-run",
                            {"-a", "-s", "-screen 0 1600x1000x24",
                             std::filesystem::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=" + filter},
                            dir.Path(), dir / "xvfb.out", {"QT_QPA_PLATFORM=xcb"}));
    const std::optional<int> status = child.Wait(timeout);
    ASSERT_TRUE(status.has_value()) << "the run under xvfb-run did not end in time";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadFile(dir / "xvfb.out");
}

void EnsureQtApp() {
    if (QApplication::instance())
        return;
    // Window tests never need a display, whatever the shell that runs them has set; only a
    // run under an X server of its own (xvfb-run) that asks for it gets real windows. The
    // offscreen screen is as large as that X server's (the platform's own is 800x600, smaller
    // than any screen the program meets), so both runs lay out alike.
    if (!IsXcbRun()) {
        const std::string platform =
            "offscreen:configfile=" + TestData("qt/offscreen-screen.json").string();
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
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
