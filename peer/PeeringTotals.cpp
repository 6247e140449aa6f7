#include "peer/PeeringTotals.h"

#include "peer/EventPackages.h"

#include <string>

PeeringTotalsRecord& PeeringTotals() {
    static PeeringTotalsRecord totals;
    return totals;
}

namespace {

// The Event line's value of a message's header, empty without one.
std::string_view EventOf(std::string_view text) {
    const size_t headerEnd = text.find("\r\n\r\n");
    const std::string_view header = text.substr(0, headerEnd);
    const size_t at = header.find("\r\nEvent: ");
    if (at == std::string_view::npos)
        return {};
    const size_t start = at + 9;
    const size_t end = header.find("\r\n", start);
    return header.substr(start, end == std::string_view::npos ? end : end - start);
}

} // namespace

void CountOutgoingPeerMessage(const std::string_view& text) {
    if (text.substr(0, 7) != "NOTIFY ")
        return;
    PeeringTotalsRecord& totals = PeeringTotals();
    ++totals.notifysSent;
    const std::string_view event = EventOf(text);
    if (event == kCallSummaryPackage) {
        ++totals.callSummariesPosted;
        ++totals.callsReported;
    } else if (event == kWatchSummaryPackage) {
        ++totals.callsReported;
    }
}
