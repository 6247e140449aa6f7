#pragma once

#include "platform/MessageBus.h"
#include "platform/TimerQueue.h"
#include "ui/model/DisplayLists.h"
#include "ui/model/DisplayStatistics.h"
#include "ui/model/MainLists.h"
#include "ui/model/MainViewMessages.h"
#include "ui/model/PacketDecodeText.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CCallDetailPanel;
class CCallSummary;
class CRTP_Media_Channel;
class CCallTracePane;
class CDetailTabs;
class CNetworkMonitorPane;
class CPanelStack;
class CProtocolLadderCtrl;
class CTabListCtrl;
class CVoIPCall;
class CVantoraDoc;
class CViewMessageQueue;
class QPlainTextEdit;
class QTabBar;
class QTabWidget;
class QTimer;

// The operator's window of the probe outside station mode: the main tab control with its
// eleven tabs, the report list of every tab and the detail area under them. Analyzer threads
// never touch it; their messages reach it through WindowProc on the user-interface thread.
class CMainView : public QWidget {
public:
    explicit CMainView(QWidget* parent = nullptr);
    ~CMainView() override;

    // Builds every control once, in order: main tabs, detail panels, Network Monitor, lists.
    // A second call changes nothing.
    void OnInitialUpdate();

    // Takes a message for the view from any thread; it is handled on the user-interface
    // thread, in order, in batches (a burst never holds the window up).
    void Deliver(ViewMessage message);
    // A sink for the message bus that hands the main view's messages to Deliver; frame
    // messages go to `frame` (on the posting thread) when given, else are dropped.
    std::shared_ptr<ViewMessageSink> MakeSink(std::function<void(ViewMessage)> frame = {});

    // Handles one message of the analyzer or of the view's own lists; returns the result
    // (0 for a message passed on unhandled).
    int WindowProc(const ViewMessage& message);

    // The document whose input flow control the one-second timer of a live run ticks.
    void SetDocument(CVantoraDoc* document) { m_document = document; }
    // Where the view writes its status bar texts (pane, text); the frame owns the bar.
    void SetStatusTextHandler(std::function<void(int pane, const std::string& text)> handler) {
        m_statusText = std::move(handler);
    }

    void OnAnalyzerStarted(bool replaying, bool appendTrace);
    void OnAnalyzerStopped();
    bool IsAnalyzerStopped() const { return m_messages.IsStopped(); }
    // The refresh message of a replay (a second of capture time went by) and the last refresh
    // of a run: the interval is measured, then Refresh runs. The first call of a run only
    // takes its time base.
    void OnRefreshView();
    // One refresh: the display statistics are rebuilt, the status panes written, the rows on
    // screen rewritten from their objects and the statistics snapshot renewed.
    void Refresh();
    // The one-second timer of a live run (1001).
    void OnTimer(int timerId);
    // Zeroes the statistics snapshot, the first call time and the display statistics.
    void ClearStatisticsSnapshot();
    const StatisticsSnapshot& GetStatisticsSnapshot() const { return m_snapshot; }
    int64_t GetElapsedCaptureTime() const { return m_elapsedCaptureTime; }
    // Rewrites the texts of the shown list's visible rows from their objects.
    void RefreshVisibleRows();
    void ShowActiveCallCount();
    // The session, calls, call rate, errors, error rate and registrations panes.
    void ShowSessionTexts();
    // Handles every message waiting now (tests and the close use it).
    void DrainMessages();
    // Handles the messages waiting now, none that come while it does.
    void TakeWaitingMessages();
    CDisplayLists& DisplayLists() { return m_display; }

    // Empties what the screen shows; the objects stay with the analyzer's lists.
    void ResetDisplay();

    // The main tab switch: the chosen tab's list (or the Network Monitor panel) and detail set
    // are shown, every other one hidden first.
    void OnMainTabChange();
    void ShowMainList();
    void ShowDetailTabs();

    QTabBar* MainTabBar() const { return m_mainTabBar; }
    CTabListCtrl* FindListCtrl(int listId) const;
    QWidget* FindDetailTabs(int id) const;
    QWidget* NetworkMonitorPanel() const { return m_networkMonitor; }
    CNetworkMonitorPane* NetworkMonitor() const { return m_networkPane; }
    // Writes the refresh's figures into the Network Monitor and raises the high-water marks.
    void UpdateNetworkStatistics();
    CMainLists& Lists() { return m_lists; }

    // The view's commands of the frame's menus and toolbar (Capture Call, Record Call, Unlock
    // Current Call, Watches, Call Filters), on the selected row of the current main tab's
    // list. Whether one is enabled now (no answer for a command that is not the view's), and
    // running it: false when it is disabled or did nothing.
    std::optional<bool> IsViewCommandEnabled(unsigned id);
    bool RunViewCommand(unsigned id);
    // The selected call or registration of the list the view commands act on, or null.
    std::shared_ptr<CVoIPCall> GetSelectedCommandObject() const;
    // The call panes of a detail set, found by the id of their ladder: the tab control that
    // holds them, the "Call Flow" ladder, and its two decode panes (decoded text above, hex
    // dump below). Null for an id without call panes.
    QTabWidget* FindCallPanes(int ladderId) const;
    CProtocolLadderCtrl* FindLadder(int ladderId) const;
    QPlainTextEdit* FindDecodePane(int ladderId, bool upper) const;
    // A protocol view's text for the decode panes of its set, taken while the sender holds it;
    // a pane that is not on screen keeps what it shows.
    void ShowDecodeText(int ctrlId, DecodeTextKind kind, const std::string& text);

    // The list and object of the latest row selection the view was told of.
    int GetSelectedListId() const { return m_selectedListId; }
    const RowObject& GetSelectedObject() const { return m_selectedObject; }
    // The "Call Trace" pane of a detail set (the four call sets and Registrations), or null.
    CCallTracePane* FindCallTrace(int listId) const;
    // The pages of a detail set's sub-tab control (2101, 2201, ...), and the lists and fill of
    // a call set by its list (1101, 1401, 1301, 1302); null for any other.
    CDetailTabs* FindDetailSet(int detailTabs) const;
    CCallDetailPanel* FindCallDetails(int listId) const;
    // The Endpoints set: the selected endpoint's counts and recent calls (timer 1004, every
    // second) and the top talkers (timer 1003, every five seconds), both from the initial
    // update on; a display reset blanks them.
    void ShowEndpointDetails();
    void ShowTopTalkers();
    void ClearEndpointDetails();
    // The reset of each detail set, run by the display reset: the set's values, charts, call
    // trace, ladder and decode panes are blanked, its captions stay.
    void ResetActiveCallPanels();
    void ResetRegistrationPanels();
    void ResetErrorCallPanels();
    void ResetRecentCallPanels();
    void ResetWatchedCallPanels();
    void ResetOtherAudioPanels();
    void ResetOtherVideoPanels();
    // The Other Audio and Other Video sets: the selected rogue stream's tables, and its
    // charts while it runs, from one snapshot of the stream taken under the rogue list's lock;
    // run by every refresh. A stream no longer listed leaves the tables as they are.
    void ShowOtherAudioDetails();
    void ShowOtherVideoDetails();
    // The selected rogue stream of list 1701 or 1801, confirmed by the rogue list under the
    // addresses its row shows; null when none is selected or it is gone. The caller holds the
    // rogue list's lock.
    std::shared_ptr<CRTP_Media_Channel> GetSelectedAudioChannel();
    std::shared_ptr<CRTP_Media_Channel> GetSelectedVideoChannel();

    // The Registrations set's charts, fed by every refresh: the registrations in the table,
    // and the new ones per second of capture time since the last refresh (none while no
    // registration was ever added).
    void UpdateRegistrationCharts();

    // The remote-probe lists (1901 calls, 1903 errors, 1902 watches) list the call summary
    // records that peer probes report; a record arrives here as a row of its list.
    int AddRemoteCallSummary(int listId, std::shared_ptr<CCallSummary> summary);
    // The record of the selected row of each remote list, or null.
    std::shared_ptr<CCallSummary> GetSelectedRemoteCall() const;
    std::shared_ptr<CCallSummary> GetSelectedRemoteError() const;
    std::shared_ptr<CCallSummary> GetSelectedRemoteWatch() const;
    // Writes a record (null: the selected row's; none: empty values) into the summary page
    // of its list: 2801 "Call Summary", 2802 "Error Summary", 2803 "Watch Summary".
    void ShowRemoteCallDetails(const CCallSummary* summary);
    void ShowRemoteErrorDetails(const CCallSummary* summary);
    void ShowRemoteWatchDetails(const CCallSummary* summary);

protected:
    // The wake of the message queue (one of m_wakes): the queue's messages are taken here.
    bool event(QEvent* event) override;

private:
    // What a stream set remembers of the stream it showed last, to measure the refresh's
    // interval by.
    struct ChannelBaseline {
        std::weak_ptr<const CRTP_Media_Channel> channel;
        int64_t lastPacket = 0;
        int64_t packets = 0;
        int64_t bytes = 0;
    };
    void ShowChannelDetails(int listId, ChannelBaseline& baseline);
    std::shared_ptr<CRTP_Media_Channel> GetSelectedChannel(int listId);
    void ShowRemoteSummary(int detailTabs, const CCallSummary* summary);

    // The set resets' shared steps: a call or registration set by its list, and a stream set
    // by its sub-tab control.
    void ResetCallPanels(int listId);
    void ResetChannelPanels(int detailTabs, int metricsId, std::initializer_list<int> parameterIds,
                            std::initializer_list<int> chartIds);
    void CreateMainTabs();
    void CreateDetailPanels();
    void CreateNetworkMonitor();
    // The call panes of the detail sets whose list shows calls or registrations.
    void CreateCallPanes();
    void CreateActiveCallList();
    void CreateRecentCallList();
    void CreateRegistrationList();
    void CreateErrorList();
    void CreateWatchList();
    void CreateAlertList();
    void CreateAlarmList();
    void CreateEndpointList();
    void CreateOtherAudioList();
    void CreateOtherVideoList();
    void CreateRemoteCallList();
    void CreateRemoteErrorList();
    void CreateRemoteWatchList();
    void CreateRemoteAlertList();
    void CreateRemoteAlarmList();
    void CreateList(int listId);

    // The lists post their selection like any other message: handled after the click's own
    // handling is over.
    void PostListSelect(int listId, const RowObject& object);
    // The posted selection: the row its mark names, if that row is still the selected one.
    void OnListSelectMark(int listId, const ListSelectMark& mark);
    void OnListSelect(int listId, const RowObject& object);

    void OnCaptureCall();
    void OnRecordCall();
    void OnUnlockCall();
    // "&Watches..." and "&Call Filters...": the editors of the watch and call filter lists.
    void OnWatches();
    void OnCallFilters();

    void TakeMessages();
    void SetStatusText(int pane, const std::string& text);
    void OnSelectionGone(int listId);
    // Shows the selected call or registration of the list in its set's call panes; an object
    // of another kind, or none, empties them.
    void ShowCallInPanes(int listId, const RowObject& object);
    // The shown calls' packets that came since the last refresh join their ladders.
    void AddNewCallRows();

    struct CallPanes {
        QTabWidget* tabs = nullptr;
        CProtocolLadderCtrl* ladder = nullptr;
        QPlainTextEdit* decoded = nullptr;
        QPlainTextEdit* hexDump = nullptr;
    };
    const CallPanes* FindCallPaneSet(int ctrlId) const;
    // Draws a text pane of a detail set in the colours its id gives it.
    static void ColourTextPane(QPlainTextEdit* pane, int id);

    // The call trace panes: built once with the detail panels, shown the selected call, told
    // of its new packets at each refresh.
    void CreateCallTracePanes();
    void ShowCallTrace(int listId);
    void FillCallTraces();
    // The call or registration of the latest selection, or null.
    std::shared_ptr<CVoIPCall> SelectedCall() const;

    // The call detail sets: a selection blanks the set and shows its call; each refresh fills
    // every set again from its list's selected row (none: the set is blanked).
    void CreateDetailSets();
    void ShowCallDetails(int listId, const RowObject& object);
    void FillCallDetails();
    void SyncDetailSets();

    bool m_initialized = false;
    CMainLists m_lists;
    CDisplayLists m_display;
    CMainViewMessages m_messages;
    std::shared_ptr<CViewMessageQueue> m_queue;
    // The wake events posted and not yet handled, known by their address alone: the posting
    // thread made them, so the view reads none of them before it finds it here.
    std::mutex m_wakeLock;
    std::vector<QEvent*> m_wakes; // guarded by m_wakeLock
    std::unique_ptr<TimerQueue> m_displayTimers;
    QTimer* m_refreshTimer = nullptr;
    QTimer* m_topTalkersTimer = nullptr;
    QTimer* m_endpointTimer = nullptr;
    CVantoraDoc* m_document = nullptr;
    std::function<void(int, const std::string&)> m_statusText;
    // The run the view shows: a replay or import, or live; kept after the stop for its last
    // refresh.
    bool m_replaying = false;
    int64_t m_elapsedCaptureTime = 0; // microseconds, latest minus first packet
    StatisticsSnapshot m_snapshot;
    std::vector<QIcon> m_statusIcons;
    std::vector<QIcon> m_endpointIcons;
    QWidget* m_mainTabs = nullptr;
    QTabBar* m_mainTabBar = nullptr;
    CPanelStack* m_listArea = nullptr;
    CPanelStack* m_detailArea = nullptr;
    QWidget* m_networkMonitor = nullptr;
    CNetworkMonitorPane* m_networkPane = nullptr;
    std::map<int, CTabListCtrl*> m_listCtrls;
    std::map<int, QWidget*> m_detailTabs;
    std::map<int, CallPanes> m_callPanes; // by ladder id
    int m_selectedListId = 0;
    RowObject m_selectedObject;
    std::map<int, CCallTracePane*> m_callTraces;
    std::map<int, CDetailTabs*> m_detailSets;                       // by sub-tab control
    std::map<int, std::unique_ptr<CCallDetailPanel>> m_callDetails; // by list
    int64_t m_registrationCount = 0;
    int64_t m_registrationSecond = 0; // capture time of the last chart point, whole seconds
    ChannelBaseline m_lastAudioChannel;
    ChannelBaseline m_lastVideoChannel;
};
