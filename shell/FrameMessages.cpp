#include "shell/FrameMessages.h"

#include "core/Log.h"
#include "core/ViewMessages.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerNotifyThread.h"
#include "peer/PeerSocketService.h"
#include "shell/VantoraDoc.h"

#include <string>

namespace {

// A peer message: handled by the document's local peer. The message object goes with its last
// reference either way.
void OnPeerMessageReceived(CVantoraDoc* document, const ViewMessage& message) {
    if (message.wParam == 0) {
        LogWarning("MainFrame::CM_MESSAGE_RECEIVED: No socket.");
        return;
    }
    const std::shared_ptr<CReceivedPeerMessage> received = message.Object<CReceivedPeerMessage>();
    if (!document || !document->GetPeerObject() || !received || !received->message) {
        LogWarning("MainFrame::CM_MESSAGE_RECEIVED: No peer object.");
        return;
    }
    document->OnPeerMessageReceived(*received);
}

// The address text is the frame's own copy: the sender may reuse its buffer at once.
void OnSendPeerConnect(CVantoraDoc* document, const ViewMessage& message) {
    const std::shared_ptr<std::string> address = message.Object<std::string>();
    LogTrace("MainFrame: Received PM_SEND_PEER_CONNECT for %s:%d", address ? address->c_str() : "",
             static_cast<int>(message.wParam));
    if (document && address && !address->empty())
        document->ConnectPeer(*address, static_cast<int>(message.wParam));
}

void OnPeerLink(CVantoraDoc* document, const ViewMessage& message, bool up) {
    const std::shared_ptr<PeerLinkEvent> link = message.Object<PeerLinkEvent>();
    if (!document || !link || !document->GetPeerLinks() || !document->GetPeerLinks()->IsRunning()) {
        if (message.id == PM_DELETE_PEER_SOCKET)
            LogDebug("MainFrame: PM_DELETE_PEER_SOCKET, no peer fabric runs");
        return;
    }
    document->OnAggregatorLink(*link, up);
    if (up) {
        document->OnPeerLinkUp(*link);
        return;
    }
    document->OnPeerLinkDown(*link);
    document->RemovePeerSocket(*link);
}

} // namespace

FrameAction HandleFrameMessage(CVantoraDoc* document, const ViewMessage& message, bool quiet) {
    switch (message.id) {
    case UM_IMPORT_EOF:
        if (document) {
            LogInfo("MainFrame: UM_IMPORT_EOF, calling stop analyzer...");
            document->StopAnalyzer(false);
        }
        return FrameAction::None;
    case UM_TERMINATE_ANALYZER:
        LogDebug("Terminating analyzer");
        if (!document)
            return FrameAction::None;
        LogInfo("MainFrame: UM_TERMINATE_ANALYZER, calling stop analyzer...");
        document->StopAnalyzer(false);
        // The close that follows runs the document's close sequence.
        return FrameAction::Close;
    case UM_START_IMPORT:
        if (document)
            document->StartAutoReplay();
        return FrameAction::None;
    case UM_REFRESH_VIEW:
        return quiet ? FrameAction::None : FrameAction::RefreshView;
    case CM_MESSAGE_RECEIVED:
        OnPeerMessageReceived(document, message);
        return FrameAction::None;
    case PM_SEND_PEER_CONNECT:
        OnSendPeerConnect(document, message);
        return FrameAction::None;
    case PM_PEER_SOCKET_CONNECTED:
        OnPeerLink(document, message, true);
        return FrameAction::None;
    case PM_DELETE_PEER_SOCKET:
    case PM_PEER_SOCKET_CLOSED:
        OnPeerLink(document, message, false);
        return FrameAction::None;
    case PM_PEER_PUBLICATION:
        if (const auto publication = message.Object<PeerPublication>(); document && publication)
            document->OnPeerPublication(*publication);
        return FrameAction::None;
    case UM_CREATE_CHUNK_FILE:
        if (document)
            document->CreateChunkFile();
        return FrameAction::None;
    case UM_STOP_RECORDING:
        if (document)
            document->OnRecordingStopped();
        return FrameAction::None;
    case UM_RESTART_ANALYZER:
        if (document)
            document->OnRestartAnalyzer();
        return FrameAction::None;
    case UM_PEER_KEEPALIVE:
        if (document)
            document->OnPeerKeepAlive();
        return FrameAction::None;
    case UM_SHOW_PEER_VIEW:
    case UM_CLOSE_PEER_VIEW:
        // The window shows and closes its peer view itself; without a window there is none.
        return FrameAction::None;
    default:
        return FrameAction::None;
    }
}
