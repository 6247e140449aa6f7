#pragma once

#include "ui/model/NetworkMonitorStatistics.h"

#include <QWidget>

#include <ctime>
#include <map>
#include <vector>

class CDataScope;
class CTimelineCtrl;
class QTabBar;
class QTableWidget;

// The "Network Monitor" tab: the panel with the two category timelines and the activity and
// bandwidth chart stacks, and, on the Network Monitor's sub-tab control, the profile charts,
// the VoIP and media summaries and the statistics tables. Every control is built once; each
// refresh writes the values of a NetworkMonitorUpdate.
class CNetworkMonitorPane : public QWidget {
public:
    // `subTabs` is the Network Monitor's sub-tab control of the detail area.
    CNetworkMonitorPane(QWidget* subTabs, QWidget* parent = nullptr);
    ~CNetworkMonitorPane() override;

    // The values of one refresh.
    void Update(const NetworkMonitorUpdate& update);
    // The start of a run: every chart, timeline and table value empty again.
    void Reset();
    // The wall-clock start of a live run, for its elapsed time.
    void SetRunStartTime(std::time_t start) { m_runStartTime = start; }
    std::time_t GetRunStartTime() const { return m_runStartTime; }
    // Shows or hides the panel's timelines and top charts (their drill-down state stays).
    void ShowNetworkCharts(bool show);

    // A chart by id (netmon::kHttpPacketProfile for the HTTP packet profile), or null.
    CDataScope* FindScope(int id) const;
    CTimelineCtrl* FindTimeline(int id) const;
    QTableWidget* FindTable(int id) const;
    QTabBar* SubTabBar() const { return m_subTabBar; }
    // The sub-tab switch: the chosen page's charts and tables shown, the others hidden first.
    void ShowSubTab(int index);
    // The point limit of every history, from the screen width.
    int PointLimit() const { return m_pointLimit; }
    static int PointLimitForScreenWidth(int width);
    // The timelines' point limit, from the width of the program's window (the screen's table;
    // a window narrower than its first row takes that row's).
    int TimelinePointLimit() const { return m_timelinePointLimit; }
    static int PointLimitForWindowWidth(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateTimelines();
    void CreateScopes();
    void CreateTables();
    void LayoutPanel();
    void LayoutSubTabs();

    QWidget* m_subTabs = nullptr;
    QTabBar* m_subTabBar = nullptr;
    int m_pointLimit = 150;
    int m_timelinePointLimit = 0;
    std::time_t m_runStartTime = 0;
    std::map<int, CDataScope*> m_scopes;
    std::map<int, CTimelineCtrl*> m_timelines;
    std::map<int, QTableWidget*> m_tables;
};
