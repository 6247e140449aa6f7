#pragma once

// Hands the adapter dialog, the "Configuration Settings" sheet and "Current Settings" to the
// main frame's commands (FrameDialogs). User-interface thread, before the frame is made.
void InstallSettingsDialogs();
