#include "peer/PeerDialogRules.h"

#include "core/StringList.h"
#include "core/TextHelpers.h"
#include "peer/EventPackages.h"
#include "peer/PeerObject.h"
#include "peer/PeerTexts.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kValidationError = "Validation Error";
constexpr const char* kSummaryValidationError = "Peer Call Summary Validation Error";

// The integer value of a field's text as the dialogs read it: leading blanks, a sign, the
// digits up to the first other character (none: 0), held to the range of an int.
int FieldValue(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

std::vector<int> PeerConfigModes(int type) {
    switch (type) {
    case PEER_TYPE_PARDEX:
        return {PEER_MODE_INITIATE_CALLS,    PEER_MODE_ANSWER_CALLS,
                PEER_MODE_UNATTENDED_ANSWER, PEER_MODE_PROXY_SERVER,
                PEER_MODE_REGISTRATION_TEST, PEER_MODE_MULTI_LINE_INITIATE,
                PEER_MODE_MULTI_LINE_ANSWER};
    case PEER_TYPE_VANTORA:
        return {PEER_MODE_ANALYZE_NETWORK, PEER_MODE_ANALYZE_AND_RECORD, PEER_MODE_RECORD_ONLY,
                PEER_MODE_AGGREGATOR};
    default:
        return {};
    }
}

std::optional<PeerRefusal> CheckPeerConfig(std::optional<int> mode, const std::string& calls,
                                           int maxCalls, int& callsOut) {
    if (!mode)
        return PeerRefusal{IDC_PEER_MODE, kValidationError, "You must select a mode of operation.",
                           PromptIcon::None};
    if (!calls.empty() && (!IsNumber(calls) || FieldValue(calls) > maxCalls))
        return PeerRefusal{
            IDC_PEER_CALLS, kValidationError,
            StrFormat("The number of calls must be blank, zero, or a number between 1 and %d",
                      maxCalls),
            PromptIcon::None};
    callsOut = calls.empty() ? 0 : FieldValue(calls);
    return std::nullopt;
}

PeerFilterBoxes PeerFilterBoxes::FromFlags(int flags) {
    PeerFilterBoxes boxes;
    boxes.noFilter = flags == 0;
    boxes.likeTypesOnly = flags == 16;
    for (size_t bit = 0; bit < boxes.types.size(); ++bit)
        boxes.types[bit] = (flags & (1 << bit)) != 0;
    boxes.ApplyRules();
    return boxes;
}

void PeerFilterBoxes::ApplyRules() {
    if (noFilter || likeTypesOnly) {
        types.fill(false);
        typesEnabled = false;
    } else {
        typesEnabled = true;
    }
    const bool anyType = std::any_of(types.begin(), types.end(), [](bool on) { return on; });
    if (likeTypesOnly || anyType) {
        noFilter = false;
        noFilterEnabled = false;
    } else {
        noFilterEnabled = true;
    }
    if (noFilter || anyType) {
        likeTypesOnly = false;
        likeTypesEnabled = false;
    } else {
        likeTypesEnabled = true;
    }
}

std::optional<PeerRefusal> PeerFilterBoxes::ToFlags(int& flags) {
    flags = 0;
    if (noFilter)
        return std::nullopt;
    if (likeTypesOnly) {
        flags = 16;
    } else {
        for (size_t bit = 0; bit < types.size(); ++bit)
            if (types[bit])
                flags += 1 << bit;
    }
    if (flags != 0)
        return std::nullopt;
    noFilter = true;
    ApplyRules();
    return PeerRefusal{IDC_NO_FILTER, kValidationError,
                       "You must specify at least one filter attribute!\nDefaulting to 'None'...",
                       PromptIcon::Error};
}

std::optional<PeerRefusal> CheckPeerAdd(const std::string& name, const std::string& address,
                                        const std::string& port, int& portOut) {
    if (name.empty())
        return PeerRefusal{IDC_ADD_PEER_NAME, kValidationError,
                           "The Name field may not be skipped.", PromptIcon::Error};
    if (address.empty())
        return PeerRefusal{IDC_ADD_PEER_ADDRESS, kValidationError,
                           "The IP Address field may not be skipped.", PromptIcon::Error};
    if (!IsValidIPAddress(address.c_str()) && !IsValidHostName(address))
        return PeerRefusal{IDC_ADD_PEER_ADDRESS, kValidationError,
                           "The IP Address field is not a valid IP Address or FQDN.",
                           PromptIcon::Error};
    const int value = FieldValue(port);
    if (value < 1 || value > 65535)
        return PeerRefusal{IDC_ADD_PEER_PORT, kValidationError,
                           "The port number must be between 1 and 65535.", PromptIcon::Error};
    portOut = value;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> PublicationRows(const CPeerObject* local) {
    std::vector<std::pair<std::string, std::string>> rows;
    CStringList texts;
    if (local == nullptr || !local->GetSubscriptionTexts(texts))
        return rows;
    for (size_t i = 0; i < texts.GetCount(); ++i) {
        const std::string& text = texts[i];
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
            rows.emplace_back(text.substr(0, colon), text.substr(colon + 1));
    }
    return rows;
}

const std::vector<std::string>& SubscribablePackages() {
    static const std::vector<std::string> packages{kStatusPackage, kCallSummaryPackage,
                                                   kWatchSummaryPackage, kErrorSummaryPackage,
                                                   kAlertAlarmPackage};
    return packages;
}

const std::vector<std::pair<int, std::string>>& PeerSummaryModes() {
    static const std::vector<std::pair<int, std::string>> modes{
        {1, "Summary Only"}, {2, "Connect/Disconnect"}, {3, "Periodic"}, {4, "Debug"}};
    return modes;
}

const std::vector<std::pair<int, std::string>>& PeerSummaryDepths() {
    static const std::vector<std::pair<int, std::string>> depths{
        {1, "Summary"}, {2, "Detail"}, {3, "Debug"}};
    return depths;
}

bool PeerSummaryTakesInterval(std::optional<int> mode) {
    return mode && (*mode == 3 || *mode == 4);
}

std::optional<PeerRefusal> CheckPeerSummary(std::optional<int> mode, const std::string& interval,
                                            std::optional<int> depth,
                                            PeerSummarySettings& settings) {
    if (!mode)
        return PeerRefusal{IDC_SUMMARY_MODE, kSummaryValidationError,
                           "You must select a remote call refresh mode.", PromptIcon::Error};
    if (PeerSummaryTakesInterval(mode)) {
        if (interval.empty())
            return PeerRefusal{IDC_SUMMARY_INTERVAL, kSummaryValidationError,
                               "The remote refresh interval field may not be skipped.",
                               PromptIcon::Error};
        const int seconds = FieldValue(interval);
        if (seconds < 1 || seconds > 300)
            return PeerRefusal{IDC_SUMMARY_INTERVAL, kSummaryValidationError,
                               "The The remote refresh interval must be between 1 and 300 "
                               "seconds.",
                               PromptIcon::Error};
        settings.interval = seconds;
    }
    settings.mode = *mode;
    if (!depth)
        return PeerRefusal{IDC_SUMMARY_DEPTH, kSummaryValidationError,
                           "You must select a remote call refresh depth.", PromptIcon::Error};
    settings.depth = *depth;
    return std::nullopt;
}

std::vector<SubscriptionStep> SubscriptionDiff(const std::vector<std::string>& current,
                                               const std::vector<std::string>& chosen) {
    static const std::vector<std::string> order{kStatusPackage,       kCallSummaryPackage,
                                                kErrorSummaryPackage, kWatchSummaryPackage,
                                                kAlertAlarmPackage,   kHeartbeatPackage};
    // The subscriptions that carry the subscriber's settings are sent again with them.
    static const std::vector<std::string> withSettings{kCallSummaryPackage, kWatchSummaryPackage,
                                                       kAlertAlarmPackage};
    std::vector<SubscriptionStep> steps;
    for (const std::string& package : order) {
        const bool subscribed = Contains(current, package);
        const bool wanted = Contains(chosen, package);
        if (subscribed && !wanted)
            steps.push_back({package, SubscriptionAction::End});
        else if (subscribed && wanted && Contains(withSettings, package))
            steps.push_back({package, SubscriptionAction::Resubscribe});
        else if (!subscribed && wanted)
            steps.push_back({package, SubscriptionAction::Subscribe});
    }
    return steps;
}

bool RemoteUpdateFileAccepted(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

bool IsSafeRemoteUpdateName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    // Nor does one that would leave its place in the announcing document.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '&' ||
               std::iscntrl(static_cast<unsigned char>(c));
    });
}

std::optional<std::string> RemoteUpdateName(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (!IsSafeRemoteUpdateName(name))
        return std::nullopt;
    return name;
}
