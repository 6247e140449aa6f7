#pragma once

#include "platform/MessageBus.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CLoadProgress;
class CVantoraDoc;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

// The program's main window: the menus (the normal one, or the one of quiet mode), the toolbar,
// the mode bar with the capture mode, the eight status panes and the frame's commands. It takes
// the analyzer's messages on the user-interface thread: its own as the headless window does,
// the main view's through the view's handler once a view sits in it.
class CMainFrame final : public QMainWindow {
public:
    static constexpr int kPaneCount = 8;

    CMainFrame(CVantoraDoc& document, bool quiet);
    ~CMainFrame() override;

    // The central view (the main view) and what it takes from the frame. Without a view, the
    // main view's messages get the station view's handling (watches are checked).
    void SetCentralView(QWidget* view);
    using ViewMessageHandler = std::function<void(const ViewMessage& message)>;
    void SetViewMessageHandler(ViewMessageHandler handler) { m_viewHandler = std::move(handler); }
    CVantoraDoc& GetDocument() const { return m_document; }
    // The view's refresh for UM_REFRESH_VIEW; once set, the view also checks the input queue
    // of a live run, and the frame's tick leaves it alone.
    void SetViewRefresh(std::function<void()> refresh) { m_viewRefresh = std::move(refresh); }
    // The view's own commands of the frame's menus and toolbar (Capture Call, Record Call,
    // Unlock Current Call), and whether each is enabled now: the view's answer, when it gives
    // one, decides over the frame's own rule.
    void SetViewCommandHandler(std::function<void(unsigned id)> handler) {
        m_viewCommand = std::move(handler);
    }
    using ViewCommandEnabler = std::function<std::optional<bool>(unsigned id)>;
    void SetViewCommandEnabler(ViewCommandEnabler enabler) {
        m_viewCommandEnabled = std::move(enabler);
    }

    // The status panes: 0 the message pane, 1 to 7 the figures the views write.
    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;
    int GetPaneWidth(int pane) const;
    const QLabel* GetPane(int pane) const {
        return pane >= 0 && pane < kPaneCount ? m_panes[pane] : nullptr;
    }

    // One of the analyzer's messages, on the user-interface thread.
    void HandleMessage(const ViewMessage& message);
    // Queues a message from any thread for HandleMessage on the user-interface thread, in the
    // order of Qt's other posted events. A message still queued when the frame goes goes too.
    void PostMessage(ViewMessage message);
    // Runs a command as its menu item does; false when the command is disabled or unknown.
    bool RunCommand(unsigned id);
    QAction* GetAction(unsigned id) const;
    // Enables and checks the commands, and shows the document's title.
    void UpdateCommandStates();
    // The first step of a replay or import, for the document's status dialog.
    std::unique_ptr<CLoadProgress> MakeStatusDialog();

    QComboBox* GetModeCombo() const { return m_modeCombo; }
    QToolBar* GetToolBar() const { return m_toolBar; }
    bool IsQuiet() const { return m_quiet; }
    int GetRefreshCount() const { return m_refreshCount; }
    // The report settings hand-over around a settings sheet: the reports' settings noted
    // before it opens; after it closed with OK, what makes the report files follow the changes
    // is queued (the Endpoint Summary at once, the others only while a run is active).
    void SnapshotReportSettings();
    void ApplyReportSettings();

    // "Select &Adapter...": the adapter dialog; true after OK, when the title names the chosen
    // adapters' addresses.
    bool SelectAdapter();
    // "Current Settings"; `wait` false only opens it (start-up goes on).
    void ShowSettingsSummary(bool wait);

    // "&Peer Details": the peer view, made on first use (FrameDialogs), shown or hidden; null
    // while none exists.
    void ShowPeerView(bool show);
    QWidget* GetPeerView() const { return m_peerView; }

    // Called once the frame has closed.
    void SetClosedCallback(std::function<void()> closed) { m_closed = std::move(closed); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Takes the events of PostMessage; the others go on to the window.
    bool event(QEvent* event) override;
    // An enabled command's accelerator (Alt+C, Alt+R) wins over the menu bar's mnemonic of
    // the same keys ("&Capture", "&Record"), which would otherwise make both do nothing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The messages PostMessage queued, each with the event that wakes the frame for it. The
    // message itself goes through this lock, not inside the event: a thread sanitizer sees the
    // lock order the two threads, where Qt's own event queue (outside its sight) would leave
    // every message looking raced. Only the event's address is compared, never read.
    struct Posted {
        const QEvent* event;
        ViewMessage message;
    };
    std::mutex m_postedLock;
    std::deque<Posted> m_posted; // guarded by m_postedLock

    void CreateToolBar();
    void CreateModeBar();
    void CreateStatusBar();
    void CreateMenus();
    QMenu* AddPopup(const char* text);
    QAction* AddCommand(QMenu* menu, unsigned id, const char* text);
    void CheckAdapters();
    void LoadDaemonSettings();
    void OnTick();
    // The peer view's rows follow the peers after the peer fabric's messages and each tick.
    void PeersChanged();
    // UM_CLOSE_PEER_VIEW: the peer view goes.
    void ClosePeerView();

    void OnStartAnalyzer();
    void OnStopAnalyzer();
    // "&Settings..." and "&Reports...": the sheet between the report settings hand-over.
    void OnSettings(unsigned id);
    // "A&lerts && Alarms...": the sheet, then both files it edits saved after OK.
    void OnAlertsAndAlarms();
    // Whether the dialog of a settings command was handed to the frame (FrameDialogs).
    static bool HasCommandDialog(unsigned id);
    void OnFileReplay(bool native);
    void OnViewLogFile();
    void OnViewReport(unsigned id);
    void OnPlaybackG711(unsigned formatTag);
    void OnAbout();
    void OnModeChanged(int index);
    std::string AskOpenFile(const QString& caption, const QStringList& filters,
                            const QString& suffix);

    CVantoraDoc& m_document;
    const bool m_quiet;
    std::map<unsigned, QAction*> m_actions;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_modeBar = nullptr;
    QComboBox* m_modeCombo = nullptr;
    std::array<QLabel*, kPaneCount> m_panes{};
    QTimer* m_tick = nullptr;
    QWidget* m_centralView = nullptr;
    QPointer<QWidget> m_peerView;
    ViewMessageHandler m_viewHandler;
    std::function<void()> m_viewRefresh;
    std::function<void(unsigned)> m_viewCommand;
    ViewCommandEnabler m_viewCommandEnabled;
    std::function<void()> m_closed;
    int m_refreshCount = 0;
    struct ReportSnapshot;
    std::unique_ptr<ReportSnapshot> m_reportSnapshot;
};
