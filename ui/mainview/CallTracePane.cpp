#include "ui/mainview/CallTracePane.h"

#include "ui/mainview/ProtocolListCtrl.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* MakeTextPane(QWidget* parent, const char* name) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(QString::fromUtf8(name));
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Hex dumps and decoded fields line up in columns.
    pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return pane;
}

} // namespace

CCallTracePane::CCallTracePane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CallTracePane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("Call Trace"), this);
    caption->setObjectName(QStringLiteral("CallTraceCaption"));
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_list = new CProtocolListCtrl(splitter);
    auto* texts = new QSplitter(Qt::Vertical, splitter);
    m_decoded = MakeTextPane(texts, "CallTraceDecodedText");
    m_hexDump = MakeTextPane(texts, "CallTraceHexDump");
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    m_list->SetShowHandler([this](const ProtocolPacketTexts& shown) {
        // The panes' redraw waits until both texts are in.
        m_decoded->setUpdatesEnabled(false);
        m_hexDump->setUpdatesEnabled(false);
        m_decoded->setPlainText(QString::fromStdString(shown.text));
        m_hexDump->setPlainText(QString::fromStdString(shown.hexDump));
        m_decoded->setUpdatesEnabled(true);
        m_hexDump->setUpdatesEnabled(true);
    });
}
