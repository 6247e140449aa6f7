#pragma once

#include "ui/model/ListRows.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <vector>

class CTabList;

// The Qt face of one list's rows: answers the view only for the cells it paints, and passes
// each change of the rows on as it happens (rows inserted and removed, cells changed; a reset
// only when the list is emptied). Cell texts are plain text, never markup.
class CListModel : public QAbstractTableModel, private CListRowsObserver {
public:
    CListModel(CTabList& list, std::vector<QIcon> icons, QObject* parent = nullptr);
    ~CListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Called when code moved the selection, so the control shows it.
    void SetSelectionMovedHandler(std::function<void(int row)> handler) {
        m_selectionMoved = std::move(handler);
    }

private:
    void BeforeInsert(int row) override;
    void AfterInsert() override;
    void BeforeRemove(int first, int last) override;
    void AfterRemove() override;
    void BeforeReset() override;
    void AfterReset() override;
    void CellsChanged(int row, int firstColumn, int lastColumn) override;
    void SelectionMoved(int row) override;

    CTabList& m_list;
    std::vector<QIcon> m_icons;
    std::function<void(int)> m_selectionMoved;
};
