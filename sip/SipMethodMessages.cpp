#include "sip/SipMethodMessages.h"

#include "sip/SipText.h"
#include "sip/TokenLines.h"

namespace {

// Whether the first option tag of the first line of `lineType` is "100rel".
template <class Line>
bool FirstTagIs100rel(const CSipMessage& message, int lineType) {
    const CSipMessageLine* line = message.FindLine(lineType);
    if (line == nullptr)
        return false;
    const auto& tags = static_cast<const Line*>(line)->GetOptionTags();
    return !tags.empty() && siptext::EqualsNoCase(tags.front(), "100rel");
}

} // namespace

bool CInviteMessage::Parse() {
    if (!CSipMessage::Parse())
        return false;
    m_reliableRequired = FirstTagIs100rel<CRequireLine>(*this, LINE_REQUIRE);
    m_reliableSupported =
        !m_reliableRequired && FirstTagIs100rel<CSupportedLine>(*this, LINE_SUPPORTED);
    return true;
}

std::unique_ptr<CSipMessage> CreateSipMessage(int method) {
    switch (method) {
    case METHOD_INVITE:
        return std::make_unique<CInviteMessage>();
    case METHOD_ACK:
        return std::make_unique<CAckMessage>();
    case METHOD_BYE:
        return std::make_unique<CByeMessage>();
    case METHOD_CANCEL:
        return std::make_unique<CCancelMessage>();
    case METHOD_UPDATE:
        return std::make_unique<CUpdateMessage>();
    case METHOD_INFO:
        return std::make_unique<CInfoMessage>();
    case METHOD_NOTIFY:
        return std::make_unique<CNotifyMessage>();
    case METHOD_OPTIONS:
        return std::make_unique<COptionsMessage>();
    case METHOD_REFER:
        return std::make_unique<CReferMessage>();
    case METHOD_REGISTER:
        return std::make_unique<CRegisterMessage>();
    case METHOD_SUBSCRIBE:
        return std::make_unique<CSubscribeMessage>();
    case METHOD_MESSAGE:
        return std::make_unique<CMessageMessage>();
    case METHOD_PRACK:
        return std::make_unique<CPrAckMessage>();
    case METHOD_COMET:
        return std::make_unique<CCometMessage>();
    default:
        return nullptr;
    }
}
