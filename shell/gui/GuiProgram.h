#pragma once

#include <functional>

class CMainFrameWindow;
class CVantoraApp;

// Whether a window can be shown: an X or Wayland display that is there (a local display has its
// socket), or a Qt platform named in QT_QPA_PLATFORM (offscreen, for tests and screenshots).
bool HasDisplay();

// Runs the started application with its main window (in quiet and station mode the quiet frame,
// for the station view): Qt's application object, the message boxes as dialogs, start-up with the
// main frame, the frame's event loop until it closes (the Exit command, the window's close button,
// SIGINT, SIGTERM or SIGHUP, the session timer), the close sequence and shut-down. Returns the
// process's exit code. `attachView` puts the central view into the window once start-up has made
// it.
int RunWithMainFrame(int& argc, char** argv, CVantoraApp& app,
                     const std::function<void(CMainFrameWindow&)>& attachView = {});
