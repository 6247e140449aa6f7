#pragma once

#include "ui/controls/TimelineCtrl.h"
#include "ui/model/ScopeChart.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a scope chart tells its parent after a click: code 1 after a left click changed the
// selection, code 2 after every right click; name and value only for a valid index.
struct ScopeNotify {
    int ctrlId = 0;
    int code = 0;
    int index = -1;
    std::string name; // at most 61 bytes
    double value = 0.0;
};

// A scope chart on screen: paints its CScopeChart as bars or a pie and walks its family of
// charts on one rectangle: a double-click opens a value's child chart or the timeline of its
// history, a right-click on empty space alternates pie and bars, a close box goes back.
class CDataScope : public QWidget {
public:
    CDataScope(int ctrlId, QWidget* parent = nullptr);
    ~CDataScope() override;

    int CtrlId() const { return m_ctrlId; }
    CScopeChart& Chart() { return m_chart; }
    const CScopeChart& Chart() const { return m_chart; }
    void SetTitle(const std::string& title);

    // A value; a child chart opens on a double-click and returns here from its close box.
    void AddValue(double value, std::string name, CDataScope* child = nullptr);
    bool SetValue(int index, double value);
    void ResetValues();

    // Shows or hides the whole family as one window: hiding remembers which member was on
    // screen, showing brings that one back.
    bool ShowScope(bool show);
    // Hides `from` and shows `to` in its place.
    void SwitchTo(QWidget* from, QWidget* to);
    // The timeline of a value's history, opened in this chart's place; false when it could
    // not be made.
    bool OpenTimeline(int index);
    CTimelineCtrl* Timeline() const { return m_timeline; }
    CDataScope* BackLink() const { return m_backLink; }
    CDataScope* ChildAt(int index) const;
    // The member of the family on screen (this chart, a descendant or an open timeline).
    QWidget* FindVisible();

    void SetNotifyHandler(std::function<void(const ScopeNotify&)> handler) {
        m_notify = std::move(handler);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Notify(int code);
    void CloseTimeline();
    void PaintPie(class QPainter& painter);
    void PaintBars(class QPainter& painter);
    bool InCorner(const QPoint& point, int size) const;

    const int m_ctrlId;
    CScopeChart m_chart;
    std::vector<CDataScope*> m_children; // by value index; not owned
    CDataScope* m_backLink = nullptr;
    bool m_switching = false;
    QWidget* m_remembered = nullptr;
    QPointer<CTimelineCtrl> m_timeline; // a sibling on the parent widget; deleted by this
    int m_timelineValue = -1;
    std::function<void(const ScopeNotify&)> m_notify;
};
