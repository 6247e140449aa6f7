#include "ui/model/ListRows.h"

#include <algorithm>

namespace {

const std::string kNoText;
const RowObject kNoObject;

} // namespace

CListRows::CListRows(int columnCount) : m_columnCount(std::max(columnCount, 1)) {}

int CListRows::InsertRow(int index, RowObject object, std::string text, int icon) {
    const int row = std::clamp(index, 0, GetCount());
    Row entry{std::move(object), std::vector<std::string>(static_cast<size_t>(m_columnCount)), icon,
              m_nextRowId++};
    entry.cells[0] = std::move(text);
    if (m_observer)
        m_observer->BeforeInsert(row);
    m_rows.insert(m_rows.begin() + row, std::move(entry));
    if (m_observer)
        m_observer->AfterInsert();
    return row;
}

bool CListRows::DeleteRow(int row) {
    if (!IsRow(row))
        return false;
    // The row's object may go with it, so the selection key is dropped first.
    if (m_rows[static_cast<size_t>(row)].object.Key() == m_selected)
        m_selected = nullptr;
    if (m_observer)
        m_observer->BeforeRemove(row, row);
    m_rows.erase(m_rows.begin() + row);
    if (m_observer)
        m_observer->AfterRemove();
    return true;
}

void CListRows::DeleteAll() {
    m_selected = nullptr;
    if (m_rows.empty())
        return;
    if (m_observer)
        m_observer->BeforeReset();
    m_rows.clear();
    if (m_observer)
        m_observer->AfterReset();
}

uint64_t CListRows::GetRowId(int row) const {
    return IsRow(row) ? m_rows[static_cast<size_t>(row)].id : 0;
}

int CListRows::FindRowId(uint64_t rowId) const {
    if (rowId == 0)
        return -1;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [rowId](const Row& row) { return row.id == rowId; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

int CListRows::FindRow(const void* object) const {
    if (!object)
        return -1;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [object](const Row& row) {
        return row.object.Key() == object;
    });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

const RowObject& CListRows::GetObject(int row) const {
    return IsRow(row) ? m_rows[static_cast<size_t>(row)].object : kNoObject;
}

const std::string& CListRows::GetText(int row, int column) const {
    if (!IsRow(row) || column < 0 || column >= m_columnCount)
        return kNoText;
    return m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

int CListRows::GetIcon(int row) const {
    return IsRow(row) ? m_rows[static_cast<size_t>(row)].icon : -1;
}

bool CListRows::SetText(int row, int column, std::string text) {
    if (!IsRow(row) || column < 0 || column >= m_columnCount)
        return false;
    std::string& cell = m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    if (cell == text)
        return false;
    cell = std::move(text);
    if (m_observer)
        m_observer->CellsChanged(row, column, column);
    return true;
}

bool CListRows::SetIcon(int row, int icon) {
    if (!IsRow(row) || m_rows[static_cast<size_t>(row)].icon == icon)
        return false;
    m_rows[static_cast<size_t>(row)].icon = icon;
    if (m_observer)
        m_observer->CellsChanged(row, 0, 0);
    return true;
}

int CListRows::GetSelectedRow() const {
    return FindRow(m_selected);
}

bool CListRows::Select(int row) {
    const void* key = IsRow(row) ? m_rows[static_cast<size_t>(row)].object.Key() : nullptr;
    // A row without an object cannot be told apart from no selection.
    if (IsRow(row) && !key)
        return false;
    const bool gained = key && key != m_selected;
    m_selected = key;
    return gained;
}

bool CListRows::MoveSelection(int row) {
    const bool gained = Select(row);
    if (m_observer)
        m_observer->SelectionMoved(GetSelectedRow());
    return gained;
}
