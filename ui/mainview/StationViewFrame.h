#pragma once

class CMainFrameWindow;

// Puts the station view into the window of quiet and station mode as the frame's central
// widget, with its gauge (a moving-scale read-out, horizontal, 0 to 100 at the start), and
// shrinks the frame to fit it. The frame keeps the station's handling of the analyzer's
// messages. User-interface thread, after the window was created.
void AttachStationView(CMainFrameWindow& window);
