#pragma once

#include "ui/model/RowObject.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Told of every change of a CListRows, before and after it, so that a toolkit's model can
// announce rows as they come and go (the Qt adapter of ui/mainview is one).
class CListRowsObserver {
public:
    virtual ~CListRowsObserver() = default;
    virtual void BeforeInsert(int row) = 0;
    virtual void AfterInsert() = 0;
    virtual void BeforeRemove(int first, int last) = 0;
    virtual void AfterRemove() = 0;
    virtual void BeforeReset() = 0;
    virtual void AfterReset() = 0;
    virtual void CellsChanged(int row, int firstColumn, int lastColumn) = 0;
    // The selection was moved by code (a search, a removal), not by the control itself.
    virtual void SelectionMoved(int row) = 0;
};

// The rows of one report list: per row the object it shows, a text per column and a status
// icon (-1: none). At most one row is selected; the selection follows its object when rows
// come and go above it. User-interface thread only.
class CListRows {
public:
    explicit CListRows(int columnCount);

    int GetCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return m_columnCount; }

    // Inserts a row before `index` (an index at or past the end appends) with the first
    // column's text and icon; returns its index.
    int InsertRow(int index, RowObject object, std::string text, int icon = -1);
    int AppendRow(RowObject object, std::string text, int icon = -1) {
        return InsertRow(GetCount(), std::move(object), std::move(text), icon);
    }
    bool DeleteRow(int row);
    void DeleteAll();

    // The row of this object, or -1.
    int FindRow(const void* object) const;
    // The object of a row; an empty object for a row that does not exist.
    const RowObject& GetObject(int row) const;
    // The id a row got when it was inserted: never given to another row of the list, so a
    // message that names a row by it finds that row or none, never another object.
    uint64_t GetRowId(int row) const;
    // The row of this id, or -1 once it is gone.
    int FindRowId(uint64_t rowId) const;

    // The text of a cell; empty for a cell that does not exist.
    const std::string& GetText(int row, int column) const;
    int GetIcon(int row) const;
    // Sets a cell; false (and no change announced) when the cell does not exist or holds the
    // text already.
    bool SetText(int row, int column, std::string text);
    bool SetIcon(int row, int icon);

    int GetSelectedRow() const;
    bool IsSelected(int row) const { return row >= 0 && row == GetSelectedRow(); }
    // Selects the row (-1 clears); true when the row gains the selection now.
    bool Select(int row);
    // The same, moved by code: the observer is told so the control shows it.
    bool MoveSelection(int row);

    void SetObserver(CListRowsObserver* observer) { m_observer = observer; }
    CListRowsObserver* GetObserver() const { return m_observer; }

private:
    struct Row {
        RowObject object;
        std::vector<std::string> cells;
        int icon = -1;
        uint64_t id = 0;
    };

    bool IsRow(int row) const { return row >= 0 && row < GetCount(); }

    int m_columnCount;
    std::deque<Row> m_rows;
    const void* m_selected = nullptr;
    uint64_t m_nextRowId = 1;
    CListRowsObserver* m_observer = nullptr;
};
