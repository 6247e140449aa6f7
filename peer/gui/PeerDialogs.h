#pragma once

#include <string>

class CPeerObject;

// Hands the peer view to the main frame's "&Peer Details" command and the remote update dialog
// to "&Remote Software Updates..." (FrameDialogs). User-interface thread, before the frame is
// made.
void InstallPeerDialogs();

// The update's name (the chosen path's last part) published to the local peer's subscribers of
// remote updates; a name that could point anywhere else is refused in a box and published to
// none. 1 when the local peer published it to its subscribers.
int AnnounceRemoteUpdate(CPeerObject* local, const std::string& path);
