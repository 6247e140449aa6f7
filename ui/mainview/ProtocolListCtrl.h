#pragma once

#include "ui/model/ProtocolMessageList.h"

#include <QTableView>

#include <functional>
#include <memory>
#include <string>

class CVoIPCall;

// The "Call Trace" list of the selected call or registration: a report list over a
// CProtocolMessageList, asking it only for the cells on screen. A row that gains the focus
// shows its packet's texts; a click on the "Protocol" header opens the protocol filters and
// rebuilds the rows, one on any other header searches the list; a right click saves the
// listed SIP and RTCP packets as a call trace file (".trc").
class CProtocolListCtrl : public QTableView {
public:
    // Where a shown packet's texts go: the decoded (or message) text and the hex dump.
    using ShowHandler = std::function<void(const ProtocolPacketTexts& texts)>;
    // Where the save asks for the file: returns the chosen path, empty for Cancel.
    using PathAsker = std::function<std::string()>;

    explicit CProtocolListCtrl(QWidget* parent);
    ~CProtocolListCtrl() override;

    CProtocolMessageList& GetList() { return m_list; }
    void SetShowHandler(ShowHandler handler) { m_show = std::move(handler); }
    void SetPathAsker(PathAsker asker) { m_askPath = std::move(asker); }

    void SetCall(std::shared_ptr<CVoIPCall> call);
    void OnCallRemoved(const CVoIPCall* call);
    void Fill();
    void Refill();

    void OnColumnClick(int column);
    // The right click's save; false when nothing was written.
    bool ExportCallTrace();
    // Selects the row and moves the focus to it, so its packet shows.
    void SelectItem(int row);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Model;
    void ApplyColumns();
    void ShowPacket(int row);
    std::string AskPath();

    CProtocolMessageList m_list;
    Model* m_model;
    ShowHandler m_show;
    PathAsker m_askPath;
};
