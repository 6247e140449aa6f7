#include "ui/controls/DataScope.h"

#include "platform/StrFormat.h"
#include "ui/controls/ChartPainting.h"
#include "ui/controls/TimelineCtrl.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr QColor kCyan(0, 255, 255);
constexpr double kRadiansToSixteenths = 180.0 / 3.14159265358979 * 16;

QFont PlainFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    return font;
}

QFont BoldFont() {
    QFont font = PlainFont();
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

QFont VerticalFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Light);
    return font;
}

// A member of a family counts as on screen when it is not hidden itself, whether or not its
// panel is shown now.
bool Shown(const QWidget* widget) {
    return widget != nullptr && !widget->isHidden();
}

} // namespace

CDataScope::CDataScope(int ctrlId, QWidget* parent) : QWidget(parent), m_ctrlId(ctrlId) {
    setObjectName(QString::number(ctrlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_chart.SetValueHandler([this](int index, double value) {
        if (m_timeline && index == m_timelineValue)
            m_timeline->AddPoint(value, kNoPlotValue);
    });
    m_chart.SetResetHandler([this] {
        if (m_timeline)
            m_timeline->Reset();
    });
}

CDataScope::~CDataScope() {
    // The timeline reads a value's history: it goes first.
    delete m_timeline;
}

void CDataScope::SetTitle(const std::string& title) {
    m_chart.SetTitle(title);
    setWindowTitle(ToQString(title));
    update();
}

void CDataScope::AddValue(double value, std::string name, CDataScope* child) {
    m_chart.AddValue(value, std::move(name), child ? &child->Chart() : nullptr);
    if (child != nullptr)
        child->m_backLink = this;
    m_children.push_back(child);
    update();
}

bool CDataScope::SetValue(int index, double value) {
    if (!m_chart.SetValue(index, value))
        return false;
    update();
    return true;
}

void CDataScope::ResetValues() {
    m_chart.ResetValues();
    for (CDataScope* child : m_children)
        if (child != nullptr)
            child->update();
    update();
}

CDataScope* CDataScope::ChildAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

QWidget* CDataScope::FindVisible() {
    if (Shown(this))
        return this;
    for (CDataScope* child : m_children) {
        QWidget* found = child != nullptr ? child->FindVisible() : nullptr;
        if (found == nullptr && Shown(m_timeline))
            found = m_timeline;
        if (found != nullptr)
            return found;
    }
    return Shown(m_timeline) ? m_timeline : nullptr;
}

bool CDataScope::ShowScope(bool show) {
    m_chart.StartPeriod();
    if (m_switching) {
        m_remembered = nullptr;
        setVisible(show);
        return true;
    }
    if (show) {
        if (m_remembered != nullptr) {
            m_remembered->show();
            m_remembered = nullptr;
            return true;
        }
        if (!Shown(this)) {
            QWidget::show();
            return true;
        }
        return false;
    }
    if (m_remembered != nullptr)
        return false;
    QWidget* visible = FindVisible();
    if (visible == nullptr)
        return false;
    if (visible != this) {
        visible->hide();
        m_remembered = visible;
        return true;
    }
    hide();
    return true;
}

void CDataScope::SwitchTo(QWidget* from, QWidget* to) {
    // The scale decays at this chart's next drawing, unless showing it starts a new period.
    m_chart.SetPeriodCounter(99);
    m_switching = true;
    if (from != nullptr)
        from->hide();
    if (auto* scope = dynamic_cast<CDataScope*>(to))
        scope->ShowScope(true);
    else if (to != nullptr)
        to->show();
    if (to != nullptr)
        to->setFocus();
    m_switching = false;
}

bool CDataScope::OpenTimeline(int index) {
    if (index < 0 || index >= m_chart.GetCount() || parentWidget() == nullptr)
        return false;
    CScopeChart::Value& value = m_chart.GetValueAt(index);
    const std::string title =
        StrFormat("%s %s", value.name.c_str(), m_chart.GetTitleSuffix().c_str());
    auto* timeline = new CTimelineCtrl(m_ctrlId + m_chart.GetCount() + 501, parentWidget());
    timeline->hide();
    timeline->setGeometry(geometry());
    CTimelineChart& chart = timeline->Chart();
    chart.SetLineColor(m_chart.GetColor(m_chart.GetSelected()));
    chart.SetRange(0.0, 10.0, 1);
    chart.SetCaption(title);
    if (!m_chart.GetUnits().empty())
        chart.SetUnits(m_chart.GetUnits());
    if (m_chart.GetHistoryLength() > 0)
        chart.SetPointLimit(m_chart.GetHistoryLength());
    if (m_chart.GetTimeScale() > 0)
        chart.SetScale(m_chart.GetTimeScale());
    timeline->SetCloseHandler([this] { CloseTimeline(); });
    m_timeline = timeline;
    m_timelineValue = index;
    SwitchTo(this, timeline);
    chart.SetPointList(&value.history);
    timeline->update();
    return true;
}

void CDataScope::CloseTimeline() {
    if (m_timeline == nullptr)
        return;
    m_timeline->hide();
    m_timeline->deleteLater();
    m_timeline = nullptr;
    m_timelineValue = -1;
    if (!Shown(this)) {
        m_switching = true;
        ShowScope(true);
        m_switching = false;
    }
}

void CDataScope::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_timeline)
        m_timeline->setGeometry(geometry());
}

void CDataScope::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_timeline)
        m_timeline->setGeometry(geometry());
}

bool CDataScope::InCorner(const QPoint& point, int size) const {
    return point.x() >= width() - size && point.x() < width() && point.y() >= 0 && point.y() < size;
}

void CDataScope::Notify(int code) {
    if (!m_notify)
        return;
    ScopeNotify notify;
    notify.ctrlId = m_ctrlId;
    notify.code = code;
    notify.index = m_chart.GetSelected();
    if (notify.index >= 0 && notify.index < m_chart.GetCount()) {
        notify.name = CScopeChart::NotifyName(m_chart.GetValueAt(notify.index).name);
        notify.value = m_chart.GetValueAt(notify.index).value;
    }
    m_notify(notify);
}

void CDataScope::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int hit = m_chart.HitTest(point.x(), point.y(), width(), height());
    if (event->button() == Qt::LeftButton) {
        if (hit != m_chart.GetSelected()) {
            m_chart.SetSelected(hit);
            update();
            Notify(1);
        }
        if (hit == -1 && m_backLink != nullptr && InCorner(point, 10))
            SwitchTo(this, m_backLink);
    } else if (event->button() == Qt::RightButton) {
        m_chart.SetSelected(hit);
        update();
        if (hit == -1) {
            m_chart.TogglePieAndBars();
        } else if (m_timeline != nullptr) {
            SwitchTo(this, m_timeline);
        } else {
            OpenTimeline(hit);
        }
        Notify(2);
    }
    QWidget::mousePressEvent(event);
}

void CDataScope::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int selected = m_chart.GetSelected();
    if (selected >= 0 && selected < m_chart.GetCount()) {
        if (CDataScope* child = ChildAt(selected))
            SwitchTo(this, child);
        else if (m_timeline != nullptr)
            SwitchTo(this, m_timeline);
        else
            OpenTimeline(selected);
    } else if (m_backLink != nullptr && InCorner(event->position().toPoint(), 13)) {
        SwitchTo(this, m_backLink);
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CDataScope::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(PlainFont());
    const QRect client = rect();
    painter.fillRect(client, Qt::black);
    const std::string problem = m_chart.ProblemText();
    if (!problem.empty()) {
        painter.setPen(kCyan);
        painter.drawText(client.adjusted(0, 50, 0, 0), Qt::AlignCenter, ToQString(problem));
        return;
    }
    painter.setPen(QPen(kCyan, 1));
    if (m_backLink != nullptr) {
        const QRect box(width() - 13, 0, 12, 12);
        painter.drawRect(box);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
    painter.drawText(QRect(0, 8, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
                     ToQString(m_chart.GetTitle()));
    const std::string activity = m_chart.ActivityText();
    if (!activity.empty())
        painter.drawText(QRect(0, 24, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
                         ToQString(activity));
    const int style = m_chart.GetStyle();
    if ((style & CScopeChart::kPie) != 0 && !m_chart.GetUnits().empty())
        painter.drawText(QRect(0, height() - 18, width(), 16), Qt::AlignHCenter | Qt::AlignTop,
                         ToQString(m_chart.GetUnits()));
    if ((style & CScopeChart::kPie) != 0)
        PaintPie(painter);
    if ((style & CScopeChart::kBars) != 0)
        PaintBars(painter);
}

void CDataScope::PaintPie(QPainter& painter) {
    m_chart.DecayScale();
    const CScopeChart::PiePicture pie = m_chart.LayoutPie(width(), height());
    if (!pie.drawn)
        return;
    const QRect circle(pie.centerX - pie.radius, pie.centerY - pie.radius, 2 * pie.radius,
                       2 * pie.radius);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Slices first, then their edges and labels over them; a slice without a label stays
    // unfilled.
    painter.setPen(Qt::NoPen);
    for (const CScopeChart::Slice& slice : pie.slices) {
        if (!slice.labelled)
            continue;
        painter.setBrush(ToQColor(m_chart.GetColor(slice.colorIndex)));
        painter.drawPie(circle,
                        static_cast<int>(std::lround(slice.startAngle * kRadiansToSixteenths)),
                        static_cast<int>(std::lround(slice.sweep * kRadiansToSixteenths)));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kCyan, 1));
    painter.drawEllipse(circle);
    painter.drawLine(pie.centerX, pie.centerY, pie.centerX + pie.radius, pie.centerY);
    for (const CScopeChart::Slice& slice : pie.slices) {
        const double end = slice.startAngle + slice.sweep;
        painter.drawLine(QPointF(pie.centerX, pie.centerY),
                         QPointF(std::cos(end) * pie.radius + pie.centerX,
                                 pie.centerY - std::sin(end) * pie.radius));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const CScopeChart::Slice& slice : pie.slices) {
        if (!slice.labelled)
            continue;
        painter.drawLine(slice.leaderX1, slice.leaderY1, slice.leaderX2, slice.leaderY2);
        painter.drawLine(slice.leaderX2, slice.leaderY2, slice.endX, slice.leaderY2);
        painter.setFont(slice.selected ? BoldFont() : PlainFont());
        painter.drawText(ToQRect(slice.labelBox), Qt::AlignCenter | Qt::TextDontClip,
                         ToQString(slice.label));
    }
    painter.setFont(PlainFont());
}

void CDataScope::PaintBars(QPainter& painter) {
    m_chart.DecayScale();
    const CScopeChart::BarsPicture bars = m_chart.LayoutBars(width(), height());
    const ChartRect& p = bars.plot;
    const int h = p.Height();
    painter.setPen(QPen(kCyan, 1));
    painter.drawLine(p.left - 7, p.top, p.left + 7, p.top);
    painter.drawLine(p.left - 7, p.top + h / 2, p.left + 7, p.top + h / 2);
    painter.drawLine(p.left - 5, p.top + h / 4, p.left + 5, p.top + h / 4);
    painter.drawLine(p.left - 5, p.top + 3 * h / 4, p.left + 5, p.top + 3 * h / 4);
    painter.drawText(QRect(0, p.top - 5, p.left - 10, 15), Qt::AlignRight | Qt::AlignTop,
                     ToQString(bars.topLabel));
    painter.drawText(QRect(0, p.top + h / 2 - 7, p.left - 10, 15), Qt::AlignRight | Qt::AlignTop,
                     ToQString(bars.halfLabel));
    painter.drawLine(p.left - 15, p.bottom, p.right + 15, p.bottom);
    painter.drawLine(p.left, p.top - 15, p.left, p.bottom + 15);
    for (const CScopeChart::Bar& bar : bars.bars) {
        painter.setBrush(ToQColor(m_chart.GetColor(bar.colorIndex)));
        painter.drawRect(ToQRect(bar.rect).adjusted(0, 0, -1, -1));
        painter.setFont(bar.selected ? BoldFont() : PlainFont());
        painter.drawText(ToQRect(bar.numberBox),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip,
                         ToQString(bar.number));
        painter.setFont(PlainFont());
        painter.drawText(ToQRect(bar.nameBox), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                         ToQString(bar.name));
    }
    painter.setBrush(Qt::NoBrush);
    if (bars.peakMarker) {
        const int y = bars.markerY;
        painter.fillRect(QRect(p.left - 41, y - 7, 40, 14), Qt::black);
        const QPoint triangle[] = {{p.left, y}, {p.left - 7, y - 7}, {p.left - 7, y + 7}};
        painter.setBrush(ToQColor(m_chart.GetColor(bars.markerColorIndex)));
        painter.drawPolygon(triangle, 3);
        painter.setBrush(Qt::NoBrush);
        painter.drawText(QRect(0, y - 7, p.left - 10, 14), Qt::AlignRight | Qt::AlignVCenter,
                         ToQString(bars.markerLabel));
    }
    if (!m_chart.GetUnits().empty()) {
        painter.save();
        painter.setFont(VerticalFont());
        painter.translate(14, (p.bottom + 20) / 2);
        painter.rotate(-90);
        painter.drawText(QRect(-(p.bottom + 20) / 2, -12, p.bottom + 20, 14), Qt::AlignCenter,
                         ToQString(m_chart.GetUnits()));
        painter.restore();
    }
}
