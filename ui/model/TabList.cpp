#include "ui/model/TabList.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

CTabList::CTabList(const ListSpec& spec, ListSelectPoster poster)
    : m_spec(spec), m_rows(static_cast<int>(spec.columns.size())), m_poster(std::move(poster)) {}

void CTabList::OnRowSelected(int row) {
    if (!m_rows.Select(row))
        return;
    if (m_poster)
        m_poster(GetId(), m_rows.GetObject(row));
}

void CTabList::SelectItem(int row, bool select) {
    if (!select) {
        if (m_rows.IsSelected(row))
            m_rows.MoveSelection(-1);
        return;
    }
    if (m_rows.MoveSelection(row) && m_poster)
        m_poster(GetId(), m_rows.GetObject(row));
}

void CTabList::DeselectAll() {
    m_rows.MoveSelection(-1);
}

int CTabList::FindSearchMatch(int column, const std::string& text) const {
    for (int row = 0; row < m_rows.GetCount(); ++row) {
        const std::string& cell = m_rows.GetText(row, column);
        const bool match =
            column == 0 ? EqualsIgnoringCase(cell, text) : cell.find(text) != std::string::npos;
        if (match)
            return row;
    }
    return -1;
}

bool CTabList::Search(int column, const std::string& text) {
    const int row = FindSearchMatch(column, text);
    if (row < 0)
        return false;
    DeselectAll();
    SelectItem(row, true);
    return true;
}

std::optional<ContextMenu> CTabList::GetContextMenu() const {
    const int selected = m_rows.GetSelectedRow();
    std::optional<ContextMenu> menu =
        BuildContextMenu(m_spec.listClass, m_rows.GetCount(), selected >= 0);
    if (menu && selected >= 0)
        GreyRefusedCommands(*menu, m_rows.GetObject(selected));
    return menu;
}

void CTabList::OnCommand(int command) {
    const int row = m_rows.GetSelectedRow();
    switch (command) {
    case kCmdClearList:
        // The objects stay in the analyzer's lists; only this list lets go of them.
        m_rows.DeleteAll();
        return;
    case kCmdDeleteCall:
        m_rows.DeleteRow(row);
        return;
    default:
        if (row >= 0 && m_runner)
            m_runner(GetId(), command, m_rows.GetObject(row));
        return;
    }
}

ListSelectMark CTabList::MarkOf(const RowObject& object) const {
    return {m_rows.GetRowId(m_rows.FindRow(object.Key()))};
}

RowObject CTabList::FindSelection(const ListSelectMark& mark) const {
    const int row = m_rows.FindRowId(mark.rowId);
    if (row < 0 || !m_rows.IsSelected(row))
        return RowObject{};
    return m_rows.GetObject(row);
}

const RowObject& CTabList::GetSelectedObject() const {
    // An invalid selection mark reads as a row that does not exist: an empty object.
    return m_rows.GetObject(m_rows.GetSelectedRow());
}
