#include "ui/detail/DetailChartCtrl.h"

#include "ui/model/DetailChart.h"

#include <QPainter>

#include <algorithm>

namespace {

const QColor kFirstSeries(0x00, 0xC0, 0x00);
const QColor kSecondSeries(0x00, 0x00, 0xFF);

} // namespace

CDetailChartCtrl::CDetailChartCtrl(const CDetailChart& chart, QWidget* parent)
    : QWidget(parent), m_chart(chart) {
    setObjectName(QString::number(chart.GetSpec().id));
    setAutoFillBackground(false);
}

void CDetailChartCtrl::Sync() {
    if (m_version == m_chart.GetVersion())
        return;
    m_version = m_chart.GetVersion();
    update();
}

QSize CDetailChartCtrl::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QString::fromStdString(m_chart.GetSpec().caption)) + 16,
            metrics.height() * 5};
}

void CDetailChartCtrl::paintEvent(QPaintEvent*) {
    const DetailChartSpec& spec = m_chart.GetSpec();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 2, width(), line), Qt::AlignHCenter,
                     QString::fromStdString(spec.caption));

    // The highest point sets the scale once it passes the range's top.
    double high = spec.rangeHigh > 0 ? spec.rangeHigh : 1;
    for (const CDetailChart::Point& point : m_chart.GetPoints()) {
        const double second = point.second == CDetailChart::kNoValue ? 0 : point.second;
        high = std::max(high, point.first + second);
    }
    const QString top = QString::number(high, 'f', spec.decimals);
    const int axis = metrics.horizontalAdvance(top) + 6;
    const QRect plot(axis, line + 6, std::max(width() - axis - 6, 1),
                     std::max(height() - 3 * line - 10, 1));
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, plot.top() - line / 2, axis - 3, line), Qt::AlignRight, top);
    painter.drawText(QRect(0, plot.bottom() - line / 2, axis - 3, line), Qt::AlignRight,
                     QString::number(0.0, 'f', spec.decimals));
    painter.drawText(QRect(axis, plot.bottom() + 2, plot.width(), line), Qt::AlignHCenter,
                     QString::fromStdString(spec.units));
    if (spec.twoSeries) {
        const int y = plot.bottom() + line + 2;
        painter.fillRect(QRect(axis, y + 3, line - 6, line - 6), kFirstSeries);
        painter.drawText(QRect(axis + line, y, plot.width() / 2, line), Qt::AlignLeft,
                         QStringLiteral("Source"));
        const int x = axis + plot.width() / 2;
        painter.fillRect(QRect(x, y + 3, line - 6, line - 6), kSecondSeries);
        painter.drawText(QRect(x + line, y, plot.width() / 2 - line, line), Qt::AlignLeft,
                         QStringLiteral("Dest"));
    }

    const auto& points = m_chart.GetPoints();
    const double slot = static_cast<double>(plot.width()) / m_chart.GetPointLimit();
    const int bar = std::max(static_cast<int>(slot) - 1, 1);
    const auto barHeight = [&](double value) {
        return static_cast<int>(std::clamp(value / high, 0.0, 1.0) * (plot.height() - 2));
    };
    int index = m_chart.GetPointLimit() - static_cast<int>(points.size());
    for (const CDetailChart::Point& point : points) {
        const int x = plot.left() + 1 + static_cast<int>(index * slot);
        const int first = barHeight(point.first);
        painter.fillRect(QRect(x, plot.bottom() - first, bar, first), kFirstSeries);
        if (point.second != CDetailChart::kNoValue) {
            const int second = barHeight(point.second);
            painter.fillRect(QRect(x, plot.bottom() - first - second, bar, second), kSecondSeries);
        }
        ++index;
    }
}
