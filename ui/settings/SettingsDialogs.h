#pragma once

// Hands the adapter dialog, the "Configuration Settings" sheet (for "&Settings..." and
// "&Reports..."), "Recording Settings" and "Current Settings" to the main frame (FrameDialogs).
// User-interface thread, before the frame is made.
void InstallSettingsDialogs();
