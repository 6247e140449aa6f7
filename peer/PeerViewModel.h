#pragma once

#include "peer/PeerFilter.h"
#include "peer/PeerObject.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The peer view without its window: the columns, the rows (the local peer's members that the
// filter shows, each row a weak handle to its peer), the rules of its buttons and the checks of
// its actions. The window (peer/gui) draws the rows and the buttons this holds and runs the
// dialogs; everything here runs on the thread that owns the peer objects.
class CPeerViewModel {
public:
    // The view's controls by their numbers (the window names its widgets after them).
    enum Control {
        IDC_PEER_LIST = 1136,
        IDC_REFRESH = 1035,
        IDC_FILTER = 1100,
        IDC_ADD_WAN_PEER = 1194,
        IDC_REMOVE_WAN_PEERS = 1195,
        IDC_LOAD_WAN_PEERS = 1235,
        IDC_CONFIGURE = 1071,
        IDC_START = 1143,
        IDC_STOP = 1144,
        IDC_START_ALL = 1145,
        IDC_STOP_ALL = 1146,
        IDC_SUBSCRIPTIONS = 1140,
        IDC_PUBLICATIONS = 1142,
        IDC_NETWORK_TESTS = 1138,
        IDC_SEND_MESSAGE = 1137,
    };

    struct Column {
        const char* heading;
        int width;
        bool rightAligned;
    };
    static constexpr int kColumnCount = 8;
    static const std::array<Column, kColumnCount> kColumns;

    // The ten buttons whose state changes, as the last update left them; all off before the
    // first.
    struct Buttons {
        bool removeWanPeers = false;
        bool networkTests = false;
        bool configure = false;
        bool stopAll = false;
        bool startAll = false;
        bool publications = false;
        bool stop = false;
        bool start = false;
        bool subscriptions = false;
        bool sendMessage = false;

        bool operator==(const Buttons&) const = default;
    };

    // The texts of a row: name, application type, status, mode, contact address, id, and the
    // maximum and current calls with digit grouping.
    static std::array<std::string, kColumnCount> RowTexts(const CPeerObject& peer);

    // The button rule. `selected` in row order; `local` null for a view without a local peer
    // (Publications, Start All and Stop All are then left as they are); `shownCount` the peers
    // the filter shows.
    static void UpdateButtons(const std::vector<const CPeerObject*>& selected,
                              const CPeerObject* local, int shownCount, Buttons& buttons);

    explicit CPeerViewModel(CPeerObject::Handle local = nullptr);

    // Null once the local peer is gone (the view then shows what it showed, and acts on none).
    CPeerObject::Handle GetLocalPeer() const { return m_local.lock(); }
    CPeerFilter& GetFilter() { return m_filter; }
    const CPeerFilter& GetFilter() const { return m_filter; }
    const Buttons& GetButtons() const { return m_buttons; }

    // The rows: every shown member again, in member order; nothing is selected afterwards, and
    // the buttons follow. After the other changes of rows the window runs the button rule with
    // the selection it holds.
    void RebuildList();
    // Appends a row when the filter passes the peer; true when a row was added.
    bool AddPeer(const CPeerObject::Handle& peer);
    // The peer's row keeps its place (its texts are read again); a peer without a row is added.
    bool AddOrUpdatePeer(const CPeerObject::Handle& peer);
    // Deletes the peer's row and takes the peer out of the shown list; false for null.
    bool RemovePeer(const CPeerObject::Handle& peer);
    // Follows the members as they are now: a member with no row is added, a row whose peer is
    // no longer a member goes; the rows of the others stay where they are.
    void Synchronize();
    // Deletes one row; its peer stays in the shown list (Refresh).
    void DeleteRow(size_t row);

    size_t GetRowCount() const { return m_rows.size(); }
    // The peer of a row; null when it is gone or the row does not exist.
    CPeerObject::Handle GetRowPeer(size_t row) const;
    std::optional<size_t> FindRow(const CPeerObject* peer) const;

    // The peers of the given rows, in row order; `live` leaves out the disconnected ones.
    std::vector<CPeerObject::Handle> GetPeers(const std::vector<size_t>& rows, bool live) const;
    // The button rule over the given selected rows.
    void UpdateButtons(const std::vector<size_t>& selectedRows);
    // The shown peers that are still members of the local peer, in shown order (Start All).
    std::vector<CPeerObject::Handle> GetShownMembers() const;

    // What Add WAN Peer refuses: the local peer's own address, or the contact address of a
    // member ("Configuration Error"). Empty when the address may be added.
    std::string CheckNewWanPeer(const std::string& address) const;
    // The static list's line of a new WAN peer: "name:address:port".
    static std::string WanPeerLine(const std::string& name, const std::string& address, int port);
    // Configure refuses a selection of mixed application types ("Validation Error"); empty
    // when the selection may be configured.
    static std::string CheckConfigureSelection(const std::vector<CPeerObject::Handle>& peers);

    // ---- Subscriptions the local peer holds at the peers.
    // The packages the local peer is subscribed to at any of the peers, each once.
    static std::vector<std::string>
    CurrentSubscriptions(const CPeerObject& local, const std::vector<CPeerObject::Handle>& peers);
    // The body of a subscription (or its end) to a package of `peer`: the call or error summary,
    // watch and alert-alarm documents from the peer's settings, the local status otherwise.
    static std::string SubscriptionDocument(CPeerObject& local, const CPeerObject::Handle& peer,
                                            const std::string& package);
    // Sends what the change from `current` to `chosen` asks of each live peer (SubscriptionDiff)
    // and records it at the peer's object (SubscribeAt, UnsubscribeAt); the number of requests
    // sent.
    static int ChangeSubscriptions(CPeerObject& local,
                                   const std::vector<CPeerObject::Handle>& peers,
                                   const std::vector<std::string>& current,
                                   const std::vector<std::string>& chosen);
    // Ends the status, call, error, watch summary and alert-alarm subscriptions held at the live
    // peers, each request followed by a pause of `pauseMs`; the number sent.
    static int EndSubscriptions(CPeerObject& local, const std::vector<CPeerObject::Handle>& peers,
                                int pauseMs);

private:
    std::weak_ptr<CPeerObject> m_local;
    CPeerFilter m_filter;
    Buttons m_buttons;
    std::vector<std::weak_ptr<CPeerObject>> m_rows;
};
