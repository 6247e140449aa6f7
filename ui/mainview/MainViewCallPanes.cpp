// The call panes of the main view's detail sets: the ladder of the selected call or
// registration and the decode panes its clicks fill.
#include "calls/VoIPCall.h"
#include "ui/controls/ProtocolLadderCtrl.h"
#include "ui/detail/DetailTabs.h"
#include "ui/mainview/MainView.h"
#include "ui/model/CallPanes.h"

#include <QColor>
#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>

namespace {

QPlainTextEdit* MakeDecodePane(const QString& name, QWidget* parent) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(name);
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return pane;
}

} // namespace

void CMainView::CreateCallPanes() {
    for (const CallPaneSet& set : CallPaneSets()) {
        CDetailTabs* tabs = FindDetailSet(set.detailTabs);
        if (tabs == nullptr)
            continue;
        CallPanes panes;
        panes.tabs = tabs;

        auto* flow = new QSplitter(Qt::Horizontal);
        panes.ladder = new CProtocolLadderCtrl(set.ladderId, flow);
        auto* texts = new QSplitter(Qt::Vertical, flow);
        panes.decoded = MakeDecodePane(QStringLiteral("DecodedText%1").arg(set.ladderId), texts);
        panes.hexDump = MakeDecodePane(QStringLiteral("HexDump%1").arg(set.ladderId), texts);
        ColourTextPane(panes.decoded, set.flowPanes[0]);
        ColourTextPane(panes.hexDump, set.flowPanes[1]);
        flow->addWidget(panes.ladder);
        flow->addWidget(texts);
        flow->setStretchFactor(0, 3);
        flow->setStretchFactor(1, 2);
        texts->setStretchFactor(0, 3);
        texts->setStretchFactor(1, 2);
        // The ladder takes the set's "Call Flow" (or "Registration Flow") page.
        if (!tabs->SetPage(DetailPageKind::CallFlow, flow)) {
            delete flow;
            continue;
        }
        flow->setObjectName(QStringLiteral("CallFlow%1").arg(set.ladderId));
        panes.ladder->SetDecodeTextHandler(
            [this](int ctrlId, DecodeTextKind kind, const std::string& text) {
                ShowDecodeText(ctrlId, kind, text);
            });
        m_callPanes[set.ladderId] = panes;
    }
}

void CMainView::ColourTextPane(QPlainTextEdit* pane, int id) {
    QColor text;
    switch (DetailChildColoursOf(id)) {
    case DetailChildColours::BlueOnWhite:
        text = QColor(0x00, 0x00, 0xFF);
        break;
    case DetailChildColours::RedOnWhite:
        text = QColor(0xFF, 0x00, 0x00);
        break;
    case DetailChildColours::Default:
        return;
    }
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, text);
    pane->setPalette(palette);
}

const CMainView::CallPanes* CMainView::FindCallPaneSet(int ctrlId) const {
    const CallPaneSet* set = CallPaneSetOfView(ctrlId);
    if (set == nullptr)
        return nullptr;
    const auto found = m_callPanes.find(set->ladderId);
    return found == m_callPanes.end() ? nullptr : &found->second;
}

QTabWidget* CMainView::FindCallPanes(int ladderId) const {
    const CallPanes* panes = FindCallPaneSet(ladderId);
    return panes ? panes->tabs : nullptr;
}

CProtocolLadderCtrl* CMainView::FindLadder(int ladderId) const {
    const CallPanes* panes = FindCallPaneSet(ladderId);
    return panes ? panes->ladder : nullptr;
}

QPlainTextEdit* CMainView::FindDecodePane(int ladderId, bool upper) const {
    const CallPanes* panes = FindCallPaneSet(ladderId);
    if (panes == nullptr)
        return nullptr;
    return upper ? panes->decoded : panes->hexDump;
}

void CMainView::ShowDecodeText(int ctrlId, DecodeTextKind kind, const std::string& text) {
    const CallPanes* panes = FindCallPaneSet(ctrlId);
    if (panes == nullptr)
        return;
    QPlainTextEdit* pane = kind == kHexDumpText ? panes->hexDump : panes->decoded;
    if (!pane->isVisible())
        return;
    pane->setUpdatesEnabled(false);
    pane->setPlainText(QString::fromStdString(DecodePaneText(kind, text)));
    pane->setUpdatesEnabled(true);
}

void CMainView::ShowCallInPanes(int listId, const RowObject& object) {
    const CallPaneSet* set = CallPaneSetOfList(listId);
    if (set == nullptr)
        return;
    const auto found = m_callPanes.find(set->ladderId);
    if (found == m_callPanes.end())
        return;
    const CallPanes& panes = found->second;
    const std::shared_ptr<CVoIPCall> call = object.As<CVoIPCall>();
    // Another item, or none: the texts of the last one's packets go with it.
    if (!call || call != panes.ladder->Ladder().GetCall()) {
        panes.decoded->clear();
        panes.hexDump->clear();
    }
    panes.ladder->SetCall(call);
}

void CMainView::AddNewCallRows() {
    for (const auto& [id, panes] : m_callPanes)
        panes.ladder->AddNewRows();
}
