#include "ui/detail/DetailListCtrl.h"

#include "ui/model/DetailList.h"

#include <QHeaderView>

CDetailListCtrl::CDetailListCtrl(const CDetailList& list, QWidget* parent)
    : QTreeWidget(parent), m_list(list) {
    setObjectName(QString::number(list.GetId()));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    QStringList columns;
    for (const std::string& column : list.GetColumns())
        columns << QString::fromStdString(column);
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(columns);
    // Captions and values show whole: every column takes the width of its longest text, the
    // last one also the room that is left.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    // Values beside fixed captions line up on the right, as numbers do; the lists that the
    // fillers add rows to (events, call history, top talkers) read as a table, left to right.
    m_valuesRight = list.GetRowCount() > 0;
    for (int column = 1; m_valuesRight && column < columnCount(); ++column)
        headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    Sync();
}

void CDetailListCtrl::Sync() {
    if (m_version == m_list.GetVersion())
        return;
    m_version = m_list.GetVersion();
    setUpdatesEnabled(false);
    while (topLevelItemCount() > m_list.GetRowCount())
        delete takeTopLevelItem(topLevelItemCount() - 1);
    while (topLevelItemCount() < m_list.GetRowCount()) {
        auto* item = new QTreeWidgetItem(this);
        for (int column = 1; m_valuesRight && column < m_list.GetColumnCount(); ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int row = 0; row < m_list.GetRowCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        for (int column = 0; column < m_list.GetColumnCount(); ++column) {
            const QString text = QString::fromStdString(m_list.GetText(row, column));
            if (item->text(column) != text)
                item->setText(column, text);
        }
    }
    setUpdatesEnabled(true);
}
