#include "ui/controls/ProtocolLadderCtrl.h"

#include "calls/VoIPCall.h"
#include "core/Configuration.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The ladder's colours.
const QColor kBackground(0, 0, 0);
const QColor kFrameDark(0x80, 0x80, 0x80);
const QColor kFrameLight(0xFF, 0xFF, 0xFF);
const QColor kText(0xC0, 0xC0, 0xC0);
const QColor kSelectedText(0x00, 0x00, 0xFF);
const QColor kBarFill(0x00, 0x00, 0x80);
const QColor kBarOutline(0x00, 0x00, 0xC0);
const QColor kArrow(0xFF, 0x00, 0x00);
const QColor kArrowDot(0xC0, 0x00, 0x00);

QRect ToQRect(const LadderRect& rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

void DrawFrame(QPainter& painter, QRect rect) {
    // Two rings: dark along the top and left edges, light along the bottom and right.
    for (int ring = 0; ring < 2; ++ring) {
        painter.setPen(QPen(kFrameDark, 1));
        painter.drawLine(rect.bottomLeft(), rect.topLeft());
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.setPen(QPen(kFrameLight, 1));
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomRight(), rect.bottomLeft());
        rect.adjust(1, 1, -1, -1);
    }
}

void DrawArrow(QPainter& painter, const LadderArrow& arrow) {
    painter.setPen(arrow.selected ? kSelectedText : kText);
    painter.drawText(QRect(arrow.rect.left, arrow.rect.top, 80, arrow.rect.bottom - arrow.rect.top),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromStdString(arrow.time));
    painter.setPen(QPen(kArrow, 2));
    painter.setBrush(kArrowDot);
    painter.drawEllipse(QRect(QPoint(arrow.startX - 3, arrow.startY - 3),
                              QPoint(arrow.startX + 3, arrow.startY + 3)));
    painter.drawLine(arrow.startX, arrow.startY, arrow.endX, arrow.endY);
    const int back = arrow.startX < arrow.endX ? -8 : 8;
    for (int y = arrow.endY - 5; y <= arrow.endY + 5; ++y)
        painter.drawLine(arrow.endX, arrow.endY, arrow.endX + back, y);
    if (arrow.label.empty())
        return;
    painter.setPen(arrow.selected ? kSelectedText : kText);
    painter.drawText(ToQRect(arrow.labelRect), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromStdString(arrow.label));
}

} // namespace

CProtocolLadderCtrl::CProtocolLadderCtrl(int ctrlId, QWidget* parent)
    : QWidget(parent), m_ctrlId(ctrlId) {
    setObjectName(QString::number(ctrlId));
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setRange(0, 0);
    m_scrollBar->setSingleStep(CProtocolLadder::kLineStep);
    m_scrollBar->setPageStep(CProtocolLadder::kPageStep);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
}

LadderViewport CProtocolLadderCtrl::Viewport() const {
    LadderViewport viewport;
    viewport.width = width();
    viewport.height = height();
    viewport.scroll = m_scrollBar->value();
    viewport.scrollBarWidth = m_scrollBar->sizeHint().width();
    return viewport;
}

void CProtocolLadderCtrl::SetCall(const std::shared_ptr<CVoIPCall>& call) {
    m_ladder.SetPacketFilters(static_cast<uint32_t>(Configuration.GetPacketFilters()));
    m_ladder.SetCall(call);
    m_scrollBar->setValue(0);
    UpdateScrollRange();
    update();
}

void CProtocolLadderCtrl::AddNewRows() {
    m_ladder.SetPacketFilters(static_cast<uint32_t>(Configuration.GetPacketFilters()));
    if (!m_ladder.AddNewRows())
        return;
    UpdateScrollRange();
    update();
}

void CProtocolLadderCtrl::UpdateScrollRange() {
    m_scrollBar->setRange(0, m_ladder.ScrollMax(Viewport()));
}

void CProtocolLadderCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - 2 - barWidth, 2, barWidth, std::max(0, height() - 4));
    UpdateScrollRange();
}

void CProtocolLadderCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setFont(font());
    // Texts stand on the background, so that a label is read over the arrow it names.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(kBackground);
    DrawFrame(painter, rect());
    if (!m_ladder.HasCall())
        return;
    const LadderPicture picture = m_ladder.Layout(Viewport());
    painter.setPen(kText);
    for (const LadderPicture::Caption& caption : picture.captions)
        painter.drawText(ToQRect(caption.rect), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                         QString::fromStdString(caption.text));
    painter.setPen(QPen(kBarOutline, 2));
    painter.setBrush(kBarFill);
    for (const LadderRect& bar : picture.bars)
        painter.drawRoundedRect(ToQRect(bar), 5, 3);
    for (const LadderArrow& arrow : picture.arrows)
        DrawArrow(painter, arrow);
}

bool CProtocolLadderCtrl::ShowPacketAt(const QPoint& point) {
    const int row = m_ladder.HitTest(Viewport(), point.x(), point.y());
    if (row < 0)
        return false;
    m_ladder.Select(row);
    update();
    const CProtocolLadder::Row& hit = m_ladder.Rows()[static_cast<size_t>(row)];
    const std::shared_ptr<CVoIPCall> call = m_ladder.GetCall();
    const PacketDecode decode = DecodePacketRow(call.get(), hit.packet, "ProtocolLadderCtrl");
    if (m_decodeText) {
        m_decodeText(m_ctrlId, decode.kind, decode.text);
        m_decodeText(m_ctrlId, kHexDumpText, decode.hexDump);
    }
    return true;
}

bool CProtocolLadderCtrl::ArrowPoint(size_t row, QPoint& point) const {
    for (const LadderArrow& arrow : m_ladder.Layout(Viewport()).arrows) {
        if (arrow.row == row) {
            point = QPoint((arrow.startX + arrow.endX) / 2, arrow.startY);
            return true;
        }
    }
    return false;
}

void CProtocolLadderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        ShowPacketAt(event->position().toPoint());
}

void CProtocolLadderCtrl::ScrollBy(CProtocolLadder::ScrollCode code) {
    m_scrollBar->setValue(m_ladder.Scroll(code, Viewport()));
}

void CProtocolLadderCtrl::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(steps); ++i)
        ScrollBy(steps > 0 ? CProtocolLadder::ScrollCode::LineUp
                           : CProtocolLadder::ScrollCode::LineDown);
    event->accept();
}

void CProtocolLadderCtrl::keyPressEvent(QKeyEvent* event) {
    using Code = CProtocolLadder::ScrollCode;
    switch (event->key()) {
    case Qt::Key_Up:
        ScrollBy(Code::LineUp);
        break;
    case Qt::Key_Down:
        ScrollBy(Code::LineDown);
        break;
    case Qt::Key_PageUp:
        ScrollBy(Code::PageUp);
        break;
    case Qt::Key_PageDown:
        ScrollBy(Code::PageDown);
        break;
    case Qt::Key_Home:
        ScrollBy(Code::Top);
        break;
    case Qt::Key_End:
        ScrollBy(Code::Bottom);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
