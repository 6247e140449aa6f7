#pragma once

#include <QWidget>

#include <memory>

class CProtocolListCtrl;
class CVoIPCall;
class QPlainTextEdit;

// The "Call Trace" pane of a call's detail set: the message list of the shown call beside its
// two text panes, the upper one for the decoded (or message) text of the packet last shown,
// the lower one for its hex dump.
class CCallTracePane : public QWidget {
public:
    explicit CCallTracePane(QWidget* parent);

    CProtocolListCtrl* List() const { return m_list; }
    QPlainTextEdit* DecodedText() const { return m_decoded; }
    QPlainTextEdit* HexDump() const { return m_hexDump; }

private:
    CProtocolListCtrl* m_list;
    QPlainTextEdit* m_decoded;
    QPlainTextEdit* m_hexDump;
};
