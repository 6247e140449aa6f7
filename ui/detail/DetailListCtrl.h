#pragma once

#include <QTreeWidget>

#include <cstdint>

class CDetailList;

// The report list of a detail page: one row per row of its list, column 0 the captions, the
// values beside them. It redraws from the list when the list changed since the last Sync.
class CDetailListCtrl : public QTreeWidget {
public:
    CDetailListCtrl(const CDetailList& list, QWidget* parent);

    const CDetailList& GetList() const { return m_list; }
    void Sync();

private:
    const CDetailList& m_list;
    uint64_t m_version = ~uint64_t{0};
    bool m_valuesRight = true;
};
