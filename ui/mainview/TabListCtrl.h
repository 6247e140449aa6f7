#pragma once

#include <QTableView>

#include <memory>
#include <vector>

class CListModel;
class CTabList;
class QMenu;

// A report list of the main view: grid lines, whole-row single selection that stays visible
// without focus, its columns as the list's table says. A row that gains the selection tells the
// view; a header click asks for a text and selects the first row that matches; a right click
// opens the list's menu. The rows and rules are those of the CTabList it shows.
class CTabListCtrl : public QTableView {
public:
    CTabListCtrl(CTabList& list, std::vector<class QIcon> icons, QWidget* parent);
    ~CTabListCtrl() override;

    CTabList& GetList() { return m_list; }
    CListModel& Model() { return *m_model; }

    // The menu a right click opens now, or null when the list shows none.
    std::unique_ptr<QMenu> CreateContextMenu();
    // The header-click search: prompts, then selects the first match.
    void OnColumnClick(int column);

    // The column of the rows' states ("Status"), or -1 for a list without one.
    int GetStatusColumn() const { return m_statusColumn; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ApplyColumns();
    // Widens the status column when a state text of the rows from `first` to `last` would be
    // cut; never narrows it.
    void FitStatusColumn(int first, int last);
    void OnSelectionChanged();
    void ShowSelection(int row);

    CTabList& m_list;
    CListModel* m_model;
    int m_statusColumn = -1;
};
