#include "ui/controls/ScrollLineGraph.h"

#include "ui/controls/ChartPainting.h"
#include "ui/controls/MeterPainting.h"

#include <QPainter>
#include <QPolygon>

CScrollLineGraph::CScrollLineGraph(int ctrlId, QWidget* parent)
    : QWidget(parent), m_ctrlId(ctrlId) {
    setObjectName(QString::number(ctrlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_graph.Create(width(), height());
}

void CScrollLineGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scale column follows the size; the points keep their places.
    m_graph.Create(width(), height());
}

void CScrollLineGraph::AddValue(double value) {
    // A hidden control hears of its size only when shown: its points are placed on its size now.
    if (m_graph.GetWidth() != width() || m_graph.GetHeight() != height())
        m_graph.Create(width(), height());
    m_graph.AddValue(value);
    update();
}

void CScrollLineGraph::Clear() {
    m_graph.Clear();
    update();
}

void CScrollLineGraph::SetHighValue(double high) {
    m_graph.SetHighValue(high);
    update();
}

void CScrollLineGraph::SetLowValue(double low) {
    m_graph.SetLowValue(low);
    update();
}

void CScrollLineGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor back = ToQColor(m_graph.GetBackColor());
    painter.fillRect(rect(), back);
    const QRect inside = PaintSunkenBevel(painter, rect());
    const ChartRect scale = m_graph.ScaleArea();
    const int gridRight = inside.right() + 1 - scale.Width();
    painter.setPen(ToQColor(m_graph.GetGridColor()));
    for (int x = 12; x <= gridRight; x += 12)
        painter.drawLine(x, inside.top(), x, inside.bottom());
    for (int y = 12; y < inside.height(); y += 12)
        painter.drawLine(inside.left(), y, gridRight, y);

    const QColor line = ToQColor(m_graph.GetLineColor());
    painter.setPen(line);
    QPolygon polyline;
    const int offset = m_graph.GetScrollOffset();
    for (const CPlotter& point : m_graph.Points())
        polyline << QPoint(point.x - offset, point.y);
    painter.setClipRect(
        QRect(inside.left(), inside.top(), gridRight - inside.left(), inside.height()));
    painter.drawPolyline(polyline);
    painter.setClipping(false);

    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QRect area = ToQRect(scale).translated(1, 0);
    const int bottom = scale.bottom;
    const int middle = (bottom - 2) / 2;
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    painter.drawText(QRect(area.left(), 2, area.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                     text(m_graph.TopText()));
    painter.drawText(QRect(area.left(), middle - 7, area.width(), 14),
                     Qt::AlignLeft | Qt::AlignVCenter, text(m_graph.MiddleText()));
    painter.drawText(QRect(area.left(), bottom - 16, area.width(), 14),
                     Qt::AlignLeft | Qt::AlignVCenter, text(m_graph.BottomText()));
}
