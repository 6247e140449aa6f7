#pragma once

#include "platform/UserPrompt.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CPeerObject;

// The rules of the peer view's dialogs without their windows: what each offers, what its OK
// checks and refuses (the box's text, caption and icon, and the control that gets the focus),
// and what the view does with their results. The windows (peer/gui) only show and collect.

// A refusal: the dialog stays open with the focus on `field`.
struct PeerRefusal {
    int field = 0;
    std::string caption;
    std::string text;
    PromptIcon icon = PromptIcon::Error;

    bool operator==(const PeerRefusal&) const = default;
};

// ---- "Remote Peer Configuration": the mode of operation and the number of calls.
enum PeerConfigControl { IDC_PEER_MODE = 1003, IDC_PEER_CALLS = 1039, IDC_PEER_CALLS_SPIN = 1035 };
// The modes offered to a peer of that application type, in list order (none for other types).
std::vector<int> PeerConfigModes(int type);
// OK with the selected mode (none selected: nullopt) and the calls text; on success the calls
// to store (an empty text gives 0, "2.5" gives 2).
std::optional<PeerRefusal> CheckPeerConfig(std::optional<int> mode, const std::string& calls,
                                           int maxCalls, int& callsOut);

// ---- "Peer Filters": the six boxes, their three rules and the flags they make.
enum PeerFilterControl {
    IDC_NO_FILTER = 1388,
    IDC_LIKE_TYPES_ONLY = 1389,
    IDC_TYPE_VANTORA = 1390,
    IDC_TYPE_PARDEX = 1391,
    IDC_TYPE_QUORIN = 1392,
    IDC_TYPE_THIRD_PARTY = 1393,
};
struct PeerFilterBoxes {
    bool noFilter = false;
    bool likeTypesOnly = false;
    std::array<bool, 4> types{}; // "Vantora", "Pardex", "Quorin", "Third Party Application"
    bool noFilterEnabled = true;
    bool likeTypesEnabled = true;
    bool typesEnabled = true;

    // The boxes as a filter's flags set them, the rules run.
    static PeerFilterBoxes FromFlags(int flags);
    // The three rules, in their order: the type boxes, then "No Filter", then "Like Types
    // Only". Run on opening and after every click.
    void ApplyRules();
    // OK: the flags the boxes make. An empty choice is refused: "No Filter" is checked again
    // (the rules run) and the flags are 0.
    std::optional<PeerRefusal> ToFlags(int& flags);

    bool operator==(const PeerFilterBoxes&) const = default;
};

// ---- "Add Remote Peer": name, address (dotted quad or host name) and port.
enum PeerAddControl {
    IDC_ADD_PEER_NAME = 1196,
    IDC_ADD_PEER_ADDRESS = 1195,
    IDC_ADD_PEER_PORT = 1177
};
std::optional<PeerRefusal> CheckPeerAdd(const std::string& name, const std::string& address,
                                        const std::string& port, int& portOut);

// ---- "Publications": one row of publication and subscriber per subscriber of each offered
// package of the local peer (none without one).
std::vector<std::pair<std::string, std::string>> PublicationRows(const CPeerObject* local);

// ---- "Subscriptions": the five packages offered, in row order.
const std::vector<std::string>& SubscribablePackages();

// ---- "Remote Peer Summary": the call-summary settings of a subscription.
enum PeerSummaryControl {
    IDC_SUMMARY_MODE = 1240,
    IDC_SUMMARY_INTERVAL = 1238,
    IDC_SUMMARY_INTERVAL_SPIN = 1239,
    IDC_SUMMARY_DEPTH = 1241,
};
struct PeerSummarySettings {
    int mode = 1;     // 1 "Summary Only", 2 "Connect/Disconnect", 3 "Periodic", 4 "Debug"
    int interval = 0; // seconds, with modes 3 and 4
    int depth = 1;    // 1 "Summary", 2 "Detail", 3 "Debug"

    bool operator==(const PeerSummarySettings&) const = default;
};
const std::vector<std::pair<int, std::string>>& PeerSummaryModes();
const std::vector<std::pair<int, std::string>>& PeerSummaryDepths();
// Whether the interval field is open for that mode (3 and 4).
bool PeerSummaryTakesInterval(std::optional<int> mode);
// OK: what the dialog holds after it (also after a refusal of the depth, as the steps ran).
std::optional<PeerRefusal> CheckPeerSummary(std::optional<int> mode, const std::string& interval,
                                            std::optional<int> depth,
                                            PeerSummarySettings& settings);

// ---- What the Subscriptions button sends: for each package of the decision's order, what the
// packages subscribed now (`current`) and those chosen in the dialog make of it.
enum class SubscriptionAction { None, Subscribe, Resubscribe, End };
struct SubscriptionStep {
    std::string package;
    SubscriptionAction action = SubscriptionAction::None;

    bool operator==(const SubscriptionStep&) const = default;
};
// Every package of the order that needs a request: status, call summary, error summary, watch
// summary, alert alarm, heartbeat. A package subscribed and chosen again is subscribed anew
// when its subscription carries settings (call and watch summaries, alerts and alarms).
std::vector<SubscriptionStep> SubscriptionDiff(const std::vector<std::string>& current,
                                               const std::vector<std::string>& chosen);

// ---- "Remote Software Update Scheduler": the update's file and the name it is announced by.
enum RemoteUpdateControl { IDC_UPDATE_FILE = 1177, IDC_UPDATE_BROWSE = 1033 };
// OK is enabled exactly when the text names an existing file.
bool RemoteUpdateFileAccepted(const std::string& path);
// The name an update is announced by: the chosen path's last part. A name that could lead
// anywhere else (empty, ".", "..", holding ".." or a path separator) or out of the document that
// announces it (a quote, '<', '>', '&', a control character) is never announced.
bool IsSafeRemoteUpdateName(const std::string& name);
std::optional<std::string> RemoteUpdateName(const std::string& path);
