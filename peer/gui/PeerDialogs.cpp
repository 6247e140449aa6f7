#include "peer/gui/PeerDialogs.h"

#include "peer/gui/PeerView.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/FrameDialogs.h"

void InstallPeerDialogs() {
    FrameDialogs dialogs = GetFrameDialogs();
    dialogs.peerView = [](QWidget* parent, CVantoraDoc& document) -> QWidget* {
        return new CPeerView(parent, document, document.GetLocalPeer().GetPeer());
    };
    dialogs.peersChanged = [](QWidget* view) {
        if (auto* peers = dynamic_cast<CPeerView*>(view))
            peers->PeersChanged();
    };
    SetFrameDialogs(std::move(dialogs));
}
