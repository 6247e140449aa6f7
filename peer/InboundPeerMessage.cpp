#include "peer/InboundPeerMessage.h"

#include "core/Log.h"
#include "core/ViewMessages.h"
#include "peer/PeerSocket.h"
#include "platform/MessageBus.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "sip/SipText.h"
#include "sip/SipTypes.h"

#include <chrono>
#include <ctime>

CPeerMessageQueue g_PeerMessageQueue;

namespace {

// The command thread's wait for an entry: short enough that its stop event is seen soon.
constexpr std::chrono::milliseconds kGetTimeout{250};

uint32_t MillisecondsOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return static_cast<uint32_t>(local.tm_hour * 3600000 + local.tm_min * 60000 +
                                 local.tm_sec * 1000 + milliseconds);
}

// The user part of the URI that names this probe: the To URI of a request, the From URI of a
// response.
const std::string& AddressedUser(const CSipMessage& message) {
    return message.IsKind(MESSAGE_KIND_REQUEST) ? message.GetDestUser() : message.GetSourceUser();
}

} // namespace

CPeerQueueData::CPeerQueueData(uint64_t socketId, std::string text, int kind)
    : CPeerData(socketId, std::move(text)), m_received(MillisecondsOfDay()), m_kind(kind) {
    link.socketId = socketId;
}

std::unique_ptr<CPeerQueueData> TakePeerQueueData(std::unique_ptr<CPeerQueueItem> item) {
    if (dynamic_cast<CPeerQueueData*>(item.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<CPeerQueueData>(static_cast<CPeerQueueData*>(item.release()));
}

void HandlePeerQueueData(const CPeerQueueData& entry) {
    if (entry.GetKind() == CPeerQueueData::kSocketClosed) {
        LogTrace("@ CmdThread: Socket closed.");
        auto event = std::make_shared<PeerLinkEvent>(entry.link);
        if (entry.link.owned) {
            LogDebug("CmdThread: Posting PM_DELETE_PEER_SOCKET");
            MessageBus::PostFrameMessage(PM_DELETE_PEER_SOCKET, std::move(event));
        } else {
            MessageBus::PostFrameMessage(PM_PEER_SOCKET_CLOSED, std::move(event));
        }
        return;
    }
    LogTrace("@ CmdThread: Getting data.");
    const std::string_view text = siptext::TrimLeft(entry.GetText());
    LogTrace("@ CmdThread: Parsing message.");
    CSipMessageParser parser;
    std::unique_ptr<CSipMessage> message = parser.ParseBuffer(text, 3);
    if (!message) {
        LogTrace("@ CmdThread: Error Parsing message:\n%s", entry.GetText().c_str());
        return;
    }
    if (AddressedUser(*message).empty()) {
        LogDebug("CmdThreadProc: Can't Decode Input Message\n%s\n", entry.GetText().c_str());
        return;
    }
    LogTrace("@ CmdThread: Posting CM_MESSAGE_RECEIVED for %s %s", message->GetMethodName(),
             message->GetTypeName());
    auto received = std::make_shared<CReceivedPeerMessage>();
    received->socketId = entry.GetSocketId();
    received->tcp = entry.link.tcp;
    received->remoteAddress = entry.link.remoteAddress;
    received->remotePort = entry.link.remotePort;
    received->text = entry.GetText();
    received->message = std::move(message);
    MessageBus::PostFrameMessage(CM_MESSAGE_RECEIVED, static_cast<int64_t>(entry.GetSocketId()),
                                 std::move(received));
}

int CmdThread(ThreadControl* control, CPeerMessageQueue& queue) {
    if (control == nullptr) {
        LogError("SipThread: No thread control data received, terminating thread.");
        return 1000;
    }
    LogInfo("CmdThread: Starting.");
    control->start.Set();
    while (!control->stop.IsSet()) {
        std::unique_ptr<CPeerQueueData> entry = TakePeerQueueData(queue.Get(kGetTimeout));
        if (!entry) {
            if (queue.IsStopped())
                control->stop.Wait(kGetTimeout);
            continue;
        }
        LogTrace("@ CmdThread: Removing inbound CPeerQueueData.");
        HandlePeerQueueData(*entry);
        LogTrace("@ CmdThread: successfully processed PeerQueueData.");
    }
    control->complete.Set();
    return 0;
}

bool StartCmdThread(Thread& thread, CPeerMessageQueue& queue) {
    return thread.Start("CmdThreadProc", ThreadPriority::Normal,
                        [&queue](ThreadControl& control) { return CmdThread(&control, queue); });
}
