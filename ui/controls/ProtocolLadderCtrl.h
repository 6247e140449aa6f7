#pragma once

#include "ui/model/PacketDecodeText.h"
#include "ui/model/ProtocolLadder.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CVoIPCall;
class QScrollBar;

// The ladder of one call or registration on screen: paints what CProtocolLadder lays out for
// the visible band and hands the decoded text and hex dump of a clicked arrow to its handler,
// at once, while the texts live.
class CProtocolLadderCtrl : public QWidget {
public:
    using DecodeTextHandler = std::function<void(int ctrlId, DecodeTextKind, const std::string&)>;

    CProtocolLadderCtrl(int ctrlId, QWidget* parent = nullptr);

    // Shows the call (null empties the ladder) with the "Packet Filters" of now.
    void SetCall(const std::shared_ptr<CVoIPCall>& call);
    // Appends the packets the shown call received since; repaints only when rows came.
    void AddNewRows();
    void SetDecodeTextHandler(DecodeTextHandler handler) { m_decodeText = std::move(handler); }

    // Selects the row under the point (window coordinates) and sends its texts; false when no
    // row is there.
    bool ShowPacketAt(const QPoint& point);
    // The window point of an arrow's middle (tests click there); none past the visible band.
    bool ArrowPoint(size_t row, QPoint& point) const;

    int CtrlId() const { return m_ctrlId; }
    const CProtocolLadder& Ladder() const { return m_ladder; }
    LadderViewport Viewport() const;
    QScrollBar* ScrollBar() const { return m_scrollBar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollRange();
    void ScrollBy(CProtocolLadder::ScrollCode code);

    const int m_ctrlId;
    CProtocolLadder m_ladder;
    QScrollBar* m_scrollBar = nullptr;
    DecodeTextHandler m_decodeText;
};
