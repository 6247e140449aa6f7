#include "peer/gui/PeerDialogs.h"

#include "core/Log.h"
#include "peer/EventPackages.h"
#include "peer/PeerDialogRules.h"
#include "peer/PeerObject.h"
#include "peer/gui/PeerView.h"
#include "peer/gui/RemoteUpdateDlg.h"
#include "platform/StrFormat.h"
#include "platform/UserPrompt.h"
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
    dialogs.remoteUpdates = [](QWidget* parent, CVantoraDoc& document) {
        CRemoteUpdateDlg dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        AnnounceRemoteUpdate(document.GetPeerObject(), dialog.GetPath());
    };
    SetFrameDialogs(std::move(dialogs));
}

int AnnounceRemoteUpdate(CPeerObject* local, const std::string& path) {
    const std::optional<std::string> name = RemoteUpdateName(path);
    if (!name) {
        LogWarning("Peer fabric: the remote update '%s' is not announced: its name could lead "
                   "elsewhere.",
                   path.c_str());
        UserPrompt::MessageBox(
            StrFormat("The file name of '%s' cannot be announced as an update.", path.c_str()),
            "Remote Software Update Scheduler", PromptButtons::Ok, PromptIcon::Error);
        return 0;
    }
    if (local == nullptr)
        return 0;
    PeerNotifyPayload payload;
    payload.files = &*name;
    const int published = local->Publish(kRemoteUpdatesPackage, 0, payload);
    LogInfo("Peer fabric: remote update '%s' announced%s.", name->c_str(),
            published ? "" : "; no peer subscribes to remote updates");
    return published;
}
