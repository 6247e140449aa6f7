#pragma once

#include "ui/model/ListColumns.h"
#include "ui/model/ListMenus.h"
#include "ui/model/ListRows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the posted selection message of a list carries: the id of the row that gained the
// selection, never its object. The view finds the row again when it takes the message; a row
// gone by then (its call ended and left the list) or no longer selected is no selection.
struct ListSelectMark {
    uint64_t rowId = 0;
};

// The selection of a list: its id and the object of the row that gained the selection.
using ListSelectPoster = std::function<void(int listId, const RowObject& object)>;
// Runs a menu command on the object of the selected row (trace, capture, record, stream
// capture); the lists themselves handle only the commands that remove rows.
using ListCommandRunner = std::function<void(int listId, int command, const RowObject& object)>;

// The behaviour of one report list of the main view, apart from its window: its rows, the
// selection message, the column search and the right-click menu with its commands.
class CTabList {
public:
    CTabList(const ListSpec& spec, ListSelectPoster poster);

    int GetId() const { return m_spec.id; }
    const ListSpec& GetSpec() const { return m_spec; }
    CListRows& Rows() { return m_rows; }
    const CListRows& Rows() const { return m_rows; }

    // The control reports that the user selected a row (-1: the selection went). A row that
    // gains the selection posts the selection message; losing it posts nothing.
    void OnRowSelected(int row);
    // Selects or deselects a row from code; a gained selection posts like a user's click.
    void SelectItem(int row, bool select);
    void DeselectAll();
    // The mark of the row of this object, and the object of a mark's row while that row is
    // still the selected one (an empty object otherwise).
    ListSelectMark MarkOf(const RowObject& object) const;
    RowObject FindSelection(const ListSelectMark& mark) const;
    // The object of the selected row, or an empty one when no row is selected.
    const RowObject& GetSelectedObject() const;

    // The first row whose text matches: in column 0 the whole label, ignoring case; in any
    // other column a part of the text, case kept. -1 when none does.
    int FindSearchMatch(int column, const std::string& text) const;
    // Selects the first match of the header-click search; no match changes nothing.
    bool Search(int column, const std::string& text);

    std::optional<ContextMenu> GetContextMenu() const;
    void OnCommand(int command);
    void SetCommandRunner(ListCommandRunner runner) { m_runner = std::move(runner); }

private:
    const ListSpec& m_spec;
    CListRows m_rows;
    ListSelectPoster m_poster;
    ListCommandRunner m_runner;
};
