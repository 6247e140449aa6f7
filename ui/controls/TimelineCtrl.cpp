#include "ui/controls/TimelineCtrl.h"

#include "ui/controls/ChartPainting.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

QFont LabelFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Light);
    return font;
}

} // namespace

CTimelineCtrl::CTimelineCtrl(int ctrlId, QWidget* parent) : QWidget(parent), m_ctrlId(ctrlId) {
    setObjectName(QString::number(ctrlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_chart.SetClientSize(width(), height());
}

void CTimelineCtrl::AddPoint(double one, double two) {
    m_chart.AddPoint(one, two);
    update();
}

void CTimelineCtrl::Reset() {
    m_chart.Reset();
    update();
}

void CTimelineCtrl::SetCloseHandler(std::function<void()> handler) {
    m_close = std::move(handler);
    update();
}

void CTimelineCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_chart.SetClientSize(width(), height());
}

void CTimelineCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_chart.GetPointCount() > 0 &&
            CTimelineChart::FitBox().Contains(point.x(), point.y())) {
            m_chart.ToggleFit();
            update();
            return;
        }
        if (m_close && m_chart.CloseBox().Contains(point.x(), point.y())) {
            // The chart behind deletes this timeline: not while its own click runs.
            QPointer<CTimelineCtrl> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && self->m_close)
                        self->m_close();
                },
                Qt::QueuedConnection);
        }
    } else if (event->button() == Qt::RightButton) {
        m_chart.CycleStyle();
        update();
    }
    QWidget::mousePressEvent(event);
}

void CTimelineCtrl::paintEvent(QPaintEvent*) {
    const CTimelineChart::Picture picture = m_chart.Layout();
    const ChartRect& p = picture.plot;
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(m_chart.GetBackColor()));
    const QColor axis = ToQColor(m_chart.GetAxisColor());
    const QColor first = ToQColor(m_chart.GetFirstColor());
    const QColor second = ToQColor(m_chart.GetSecondColor());
    const QFont font = LabelFont();
    painter.setFont(font);
    const QFontMetrics metrics(font);

    // Frame, grid dots, range and time axis.
    painter.setPen(axis);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(p.left, p.top, p.Width() + 1, p.Height() + 1);
    const int middle = (p.top + p.bottom) / 2;
    const int quarter = (height() - 35) / 4;
    for (const int y : {middle - quarter, middle, middle + quarter})
        for (int x = p.left; x < p.right; x += 4)
            painter.drawPoint(x, y);
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    painter.drawText(QRect(0, p.top, p.left - 4, metrics.height()), Qt::AlignRight | Qt::AlignTop,
                     text(picture.highLabel));
    painter.drawText(QRect(0, p.bottom - metrics.height(), p.left - 4, metrics.height()),
                     Qt::AlignRight | Qt::AlignBottom, text(picture.lowLabel));
    const int timeY = p.bottom + 4;
    painter.drawText(QRect(p.left, timeY, p.Width() / 3, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, text(picture.timeLeftLabel));
    painter.drawText(QRect(p.right - p.Width() / 3, timeY, p.Width() / 3, metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, QStringLiteral("0"));
    painter.drawText(QRect(p.left, timeY, p.Width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, text(picture.timeCaption));
    painter.drawText(QRect(0, 4, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     text(m_chart.GetCaption()));

    // Legends at the right, the second under the first, in colours that read on the
    // background.
    const QColor firstText = ToQColor(picture.firstTextColor);
    const QColor secondText = ToQColor(picture.secondTextColor);
    if (!m_chart.GetSecondLegend().empty()) {
        painter.setPen(secondText);
        painter.drawText(ToQRect(picture.secondLegendBox), Qt::AlignRight | Qt::AlignTop,
                         text(m_chart.GetSecondLegend()));
    }
    if (!m_chart.GetFirstLegend().empty()) {
        painter.setPen(firstText);
        painter.drawText(ToQRect(picture.firstLegendBox), Qt::AlignRight | Qt::AlignTop,
                         text(m_chart.GetFirstLegend()));
    }

    // Units, vertical, left of the plot.
    if (!m_chart.GetUnits().empty()) {
        painter.save();
        painter.setPen(axis);
        painter.translate(p.left / 2 - metrics.height() / 2 - 8, (p.top + p.bottom) / 2);
        painter.rotate(-90);
        painter.drawText(QRect(-p.Height() / 2, 0, p.Height(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, text(m_chart.GetUnits()));
        painter.restore();
    }

    // The samples.
    painter.setClipRect(QRect(p.left, p.top, p.Width() + 1, p.Height() + 1));
    const int style = m_chart.GetStyle();
    for (const CTimelineChart::Column& c : picture.columns) {
        switch (style) {
        case CTimelineChart::kLines:
            painter.setPen(first);
            painter.drawLine(c.x0, c.y0One, c.x1, c.yOne);
            if (c.hasTwo) {
                painter.setPen(second);
                painter.drawLine(c.x0, c.y0Two, c.x1, c.yTwo);
            }
            break;
        case CTimelineChart::kBars:
            if (c.hasTwo) {
                painter.fillRect(QRect(QPoint(c.x1 - 2, c.yOne), QPoint(c.x1 - 1, p.bottom)),
                                 first);
                painter.fillRect(QRect(QPoint(c.x1, c.yTwo), QPoint(c.x1, p.bottom)), second);
            } else {
                painter.fillRect(QRect(QPoint(c.x1 - 1, c.yOne), QPoint(c.x1, p.bottom)), first);
            }
            break;
        default:
            painter.fillRect(QRect(QPoint(c.x1 - 1, c.yOne), QPoint(c.x1, p.bottom)), first);
            if (c.hasTwo) {
                const int top = c.yOne - (p.bottom - c.yTwo);
                painter.fillRect(QRect(QPoint(c.x1 - 1, top), QPoint(c.x1, c.yOne)), second);
            }
            break;
        }
    }
    painter.setClipping(false);

    // Read-outs of the newest samples.
    painter.setPen(firstText);
    painter.drawText(ToQRect(picture.readOutOneBox), Qt::AlignRight | Qt::AlignVCenter,
                     text(picture.readOutOne));
    if (!m_chart.GetSecondLegend().empty()) {
        painter.setPen(secondText);
        painter.drawText(ToQRect(picture.readOutTwoBox), Qt::AlignRight | Qt::AlignVCenter,
                         text(picture.readOutTwo));
    }

    // Fit box (minus when fitted, plus otherwise) and close box.
    painter.setPen(Qt::white);
    painter.setBrush(Qt::black);
    const QRect fit = ToQRect(picture.fitBox);
    painter.drawRect(fit.adjusted(0, 0, -1, -1));
    const int fitMiddle = fit.center().y();
    painter.drawLine(fit.right() - 3, fitMiddle, fit.left() + 2, fitMiddle);
    if (!m_chart.IsFitted())
        painter.drawLine(fit.center().x(), fit.top() + 3, fit.center().x(), fit.bottom() - 3);
    if (m_close) {
        const QRect close = ToQRect(picture.closeBox).adjusted(0, 0, -1, -1);
        painter.drawRect(close);
        painter.drawLine(close.topLeft(), close.bottomRight());
        painter.drawLine(close.topRight(), close.bottomLeft());
    }
}
