#include "shell/PeerRequests.h"

#include "core/TextHelpers.h"
#include "peer/InboundPeerMessage.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageLine.h"

#include <string_view>

std::string PeerHeaderValue(const CSipMessage& message, int lineType) {
    const CSipMessageLine* line = message.FindLine(lineType);
    if (line == nullptr)
        return std::string();
    const std::string& text = line->GetText();
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::string();
    return std::string(TrimBlanks(std::string_view(text).substr(colon + 1)));
}

CPeerObject::Handle SendingMember(const CPeerObject& local, const CReceivedPeerMessage& received) {
    for (const CPeerObject::Handle& member : local.GetMembers()) {
        if (member->GetContactAddress() != received.remoteAddress)
            continue;
        if (!received.tcp && member->GetContactPort() != received.remotePort)
            continue;
        return member;
    }
    return nullptr;
}
