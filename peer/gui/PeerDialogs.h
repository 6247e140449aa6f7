#pragma once

// Hands the peer view to the main frame's "&Peer Details" command (FrameDialogs).
// User-interface thread, before the frame is made.
void InstallPeerDialogs();
