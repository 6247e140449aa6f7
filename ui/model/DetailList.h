#pragma once

#include "ui/model/DetailPanelSets.h"

#include <cstdint>
#include <string>
#include <vector>

// One report list of a detail panel without its window: column 0 holds the fixed row captions
// of its layout, the fillers write the other columns by row position. A write to a row or a
// column that does not exist has no effect. Every change bumps the version, so the window over
// it redraws only what changed. User-interface thread only.
class CDetailList {
public:
    explicit CDetailList(const DetailListSpec& spec);

    int GetId() const { return m_id; }
    DetailListRole GetRole() const { return m_role; }
    const std::vector<std::string>& GetColumns() const { return m_columns; }
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetRowCount() const { return static_cast<int>(m_cells.size()); }

    // The text of a cell; empty for a cell that does not exist.
    const std::string& GetText(int row, int column) const;
    void SetText(int row, int column, std::string text);
    // Empties one column of every row (a caption column too, when asked).
    void ClearColumn(int column);
    // Rows of the lists that the fillers add to (the DTMF events).
    int AppendRow(std::vector<std::string> cells);
    void DeleteAllRows();
    // The one text beside the list (a DTMF list's keypad summary).
    const std::string& GetSummary() const { return m_summary; }
    void SetSummary(std::string text);

    uint64_t GetVersion() const { return m_version; }

private:
    bool IsCell(int row, int column) const {
        return row >= 0 && row < GetRowCount() && column >= 0 && column < GetColumnCount();
    }

    int m_id;
    DetailListRole m_role;
    std::vector<std::string> m_columns;
    std::vector<std::vector<std::string>> m_cells;
    std::string m_summary;
    uint64_t m_version = 0;
};
