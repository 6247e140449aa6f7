#pragma once

#include "ui/model/ScrollGraph.h"

#include <QWidget>

// A strip chart on screen: paints its CScrollGraph. A right-click is left to the parent (the
// graph meter's menu).
class CScrollLineGraph : public QWidget {
public:
    explicit CScrollLineGraph(int ctrlId, QWidget* parent = nullptr);

    int CtrlId() const { return m_ctrlId; }
    CScrollGraph& Graph() { return m_graph; }
    const CScrollGraph& Graph() const { return m_graph; }

    void AddValue(double value);
    void Clear();
    void SetHighValue(double high);
    void SetLowValue(double low);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const int m_ctrlId;
    CScrollGraph m_graph;
};
