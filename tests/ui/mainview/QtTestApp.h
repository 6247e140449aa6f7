#pragma once

#include <QString>

#include <chrono>
#include <filesystem>
#include <string>

class QWidget;

namespace testkit {

// Whether the tests run on an X server (QT_QPA_PLATFORM=xcb with a DISPLAY, as under
// xvfb-run) rather than offscreen.
bool IsXcbRun();

// Runs this test program again under xvfb-run, on a real X server, with the tests that
// `filter` selects (a --gtest_filter pattern), and expects that run to pass within `timeout`.
// Skips the calling test where xvfb-run is missing or the run is on an X server already.
void ExpectPassesOnAnXServer(const std::string& filter, std::chrono::seconds timeout);

// The one application object of the test program, made on first use with the offscreen
// platform unless another is asked for.
void EnsureQtApp();

// Makes the application object when constructed: the first member of a fixture whose other
// members are widgets.
struct QtAppFirst {
    QtAppFirst() { EnsureQtApp(); }
};

// Saves a picture of the widget as artifacts/mainview/<name>.png under the build folder;
// returns the file.
std::filesystem::path SaveScreenshot(QWidget& widget, const QString& name);

} // namespace testkit
