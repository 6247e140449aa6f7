#include "peerxml/ReplyAddress.h"

#include "core/Configuration.h"
#include "sip/SipLineSet.h"
#include "sip/SipMessageLine.h"
#include "sip/SipTypes.h"

namespace {

constexpr int kCallerAddress = 0;
constexpr int kConfiguredAddress = 1;
constexpr int kViaAddress = 2;

bool Choose(std::string& address, int& port, const std::string& chosenAddress, int chosenPort) {
    if (chosenAddress.empty() || chosenPort == 0)
        return false;
    address = chosenAddress;
    port = chosenPort;
    return true;
}

bool ChooseByMode(int mode, std::string& address, int& port, const std::string& proposedAddress,
                  int proposedPort) {
    switch (mode) {
    case kCallerAddress:
        return Choose(address, port, proposedAddress, proposedPort);
    case kConfiguredAddress:
        return Choose(address, port, Configuration.GetReplyAddress(), Configuration.GetReplyPort());
    default:
        return false;
    }
}

} // namespace

bool ChooseReplyAddress(std::string& address, int& port, const std::string& proposedAddress,
                        int proposedPort) {
    return ChooseByMode(Configuration.GetReplyAddressMode(), address, port, proposedAddress,
                        proposedPort);
}

bool ChooseReplyAddressFromMessage(std::string& address, int& port, CSipLineSet* message,
                                   const std::string& proposedAddress, int proposedPort) {
    const int mode = Configuration.GetReplyAddressMode2();
    if (mode != kViaAddress)
        return ChooseByMode(mode, address, port, proposedAddress, proposedPort);
    CSipMessageLine* via = message != nullptr ? message->FindLine(LINE_VIA) : nullptr;
    if (via == nullptr)
        return false;
    via->ParseLine();
    const std::optional<std::string> host = via->GetHost();
    if (!host || host->empty())
        return false;
    address = *host;
    port = via->GetPort();
    return true;
}
