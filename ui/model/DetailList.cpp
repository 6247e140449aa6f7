#include "ui/model/DetailList.h"

namespace {

const std::string kNoText;

} // namespace

CDetailList::CDetailList(const DetailListSpec& spec)
    : m_id(spec.id), m_role(spec.role), m_columns(spec.columns) {
    for (const std::string& caption : spec.rows) {
        std::vector<std::string> cells(m_columns.size());
        if (!cells.empty())
            cells[0] = caption;
        m_cells.push_back(std::move(cells));
    }
}

const std::string& CDetailList::GetText(int row, int column) const {
    if (!IsCell(row, column))
        return kNoText;
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void CDetailList::SetText(int row, int column, std::string text) {
    if (!IsCell(row, column))
        return;
    std::string& cell = m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (cell == text)
        return;
    cell = std::move(text);
    ++m_version;
}

void CDetailList::ClearColumn(int column) {
    for (int row = 0; row < GetRowCount(); ++row)
        SetText(row, column, std::string());
}

int CDetailList::AppendRow(std::vector<std::string> cells) {
    cells.resize(m_columns.size());
    m_cells.push_back(std::move(cells));
    ++m_version;
    return GetRowCount() - 1;
}

void CDetailList::DeleteAllRows() {
    if (m_cells.empty())
        return;
    m_cells.clear();
    ++m_version;
}

void CDetailList::SetSummary(std::string text) {
    if (m_summary == text)
        return;
    m_summary = std::move(text);
    ++m_version;
}
