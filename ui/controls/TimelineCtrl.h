#pragma once

#include "ui/model/TimelineChart.h"

#include <QWidget>

#include <functional>

// A strip chart on screen: paints its CTimelineChart, fits the range from the fit box, cycles
// the style on a right-click and, when opened from a scope chart, leads back to it from its
// close box.
class CTimelineCtrl : public QWidget {
public:
    CTimelineCtrl(int ctrlId, QWidget* parent = nullptr);

    int CtrlId() const { return m_ctrlId; }
    CTimelineChart& Chart() { return m_chart; }
    const CTimelineChart& Chart() const { return m_chart; }

    // A new sample, shown at the next paint.
    void AddPoint(double one, double two = kNoPlotValue);
    void Reset();

    // The chart that opened this timeline: a close box is drawn, and a click on it runs the
    // handler (after the click's own handling is over).
    void SetCloseHandler(std::function<void()> handler);
    bool HasBackLink() const { return static_cast<bool>(m_close); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const int m_ctrlId;
    CTimelineChart m_chart;
    std::function<void()> m_close;
};
