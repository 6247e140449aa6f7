#pragma once

// Hands the "Watches" and "Call Filters" dialogs to the main view's commands (FrameDialogs).
// User-interface thread, before the frame is made.
void InstallWatchesDialogs();
