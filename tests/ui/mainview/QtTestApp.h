#pragma once

#include <QString>

#include <filesystem>

class QWidget;

namespace testkit {

// The one application object of the test program, made on first use with the offscreen
// platform unless another is asked for.
void EnsureQtApp();

// Saves a picture of the widget as artifacts/mainview/<name>.png under the build folder;
// returns the file.
std::filesystem::path SaveScreenshot(QWidget& widget, const QString& name);

} // namespace testkit
