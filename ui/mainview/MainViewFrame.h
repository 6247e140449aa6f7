#pragma once

class CMainFrameWindow;

// Puts a main view into the program's window as the frame's central widget: the frame hands it
// the main view's messages and a replay's refresh, the view writes the frame's status panes and
// lists the alerts and alarms, whose traps it then queues itself (the window no longer does).
// User-interface thread, after the window was created.
void AttachMainView(CMainFrameWindow& window);

// Hands "Protocol Display Filters" to the frame's "Display &Filters..." command (FrameDialogs).
// User-interface thread, before the frame is made.
void InstallDisplayFiltersDialog();
