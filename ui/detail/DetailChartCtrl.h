#pragma once

#include <QWidget>

#include <cstdint>

class CDetailChart;

// A timeline chart of a detail page, painted from its state: the caption above, the range on
// the left, one bar per point kept (two series stacked, green then blue, with their legends).
class CDetailChartCtrl : public QWidget {
public:
    CDetailChartCtrl(const CDetailChart& chart, QWidget* parent);

    const CDetailChart& GetChart() const { return m_chart; }
    void Sync();
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CDetailChart& m_chart;
    uint64_t m_version = 0;
};
