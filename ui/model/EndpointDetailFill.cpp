#include "ui/model/EndpointDetailFill.h"

#include "calls/Endpoint.h"
#include "ui/model/CallSummaryFill.h"
#include "ui/model/RowTexts.h"

#include <string>

namespace {

constexpr int kValue = 1;

std::vector<std::string> HistoryRow(const CCallHistory& call) {
    return {call.direction == 1 ? "Inbound" : "Outbound",
            call.protocol,
            call.result == 1 ? "Success" : "Failed",
            call.peerName,
            call.peerAddress,
            call.start > 0 ? FormatClockTime(call.start) : std::string(),
            call.end > 0 ? FormatClockTime(call.end) : std::string(),
            FormatCallDuration(call.duration)};
}

} // namespace

void FillEndpointSummary(CDetailList& list, const CEndpoint& endpoint) {
    list.SetText(0, kValue, FormatCount(endpoint.GetSuccessful() + endpoint.GetFailed()));
    list.SetText(1, kValue, FormatCount(endpoint.GetSuccessful()));
    list.SetText(2, kValue, FormatCount(endpoint.GetFailed()));
    list.SetText(5, kValue, FormatCount(endpoint.GetReceived()));
    list.SetText(6, kValue, FormatCallDuration(endpoint.GetReceivedCallTime()));
    list.SetText(9, kValue, FormatCount(endpoint.GetPlaced()));
    list.SetText(10, kValue, FormatCallDuration(endpoint.GetPlacedCallTime()));
}

void FillEndpointHistory(CDetailList& list, const CEndpoint& endpoint) {
    std::vector<std::vector<std::string>> rows;
    for (const CCallHistory& call : endpoint.GetHistory())
        rows.push_back(HistoryRow(call));
    bool same = static_cast<int>(rows.size()) == list.GetRowCount();
    for (int row = 0; same && row < list.GetRowCount(); ++row)
        for (size_t column = 0; same && column < rows[static_cast<size_t>(row)].size(); ++column)
            same = list.GetText(row, static_cast<int>(column)) ==
                   rows[static_cast<size_t>(row)][column];
    if (same)
        return;
    list.DeleteAllRows();
    for (std::vector<std::string>& row : rows)
        list.AppendRow(std::move(row));
}

void FillTopTalkers(CDetailList& list, const std::vector<std::shared_ptr<CEndpoint>>& top,
                    int count) {
    list.DeleteAllRows();
    for (int i = 0; i < count && i < static_cast<int>(top.size()); ++i) {
        const std::shared_ptr<CEndpoint>& endpoint = top[static_cast<size_t>(i)];
        if (!endpoint)
            continue;
        list.AppendRow({endpoint->GetID().empty() ? endpoint->GetKey() : endpoint->GetID(),
                        endpoint->GetDescription(), FormatCount(endpoint->GetCalls()),
                        FormatCallDuration(endpoint->GetTotalCallTime()),
                        FormatCount(static_cast<int64_t>(endpoint->GetKBytes()))});
    }
}
