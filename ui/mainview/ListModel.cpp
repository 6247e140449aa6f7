#include "ui/mainview/ListModel.h"

#include "ui/model/TabList.h"

namespace {

Qt::Alignment ToQt(ColumnAlign align) {
    const Qt::Alignment horizontal = align == ColumnAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

} // namespace

CListModel::CListModel(CTabList& list, std::vector<QIcon> icons, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_icons(std::move(icons)) {
    m_list.Rows().SetObserver(this);
}

CListModel::~CListModel() {
    if (m_list.Rows().GetObserver() == this)
        m_list.Rows().SetObserver(nullptr);
}

int CListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list.Rows().GetCount();
}

int CListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.GetSpec().columns.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(m_list.Rows().GetText(row, column));
    case Qt::DecorationRole: {
        const int icon = m_list.Rows().GetIcon(row);
        if (column != 0 || icon < 0 || icon >= static_cast<int>(m_icons.size()))
            return {};
        return m_icons[static_cast<size_t>(icon)];
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            ToQt(m_list.GetSpec().columns[static_cast<size_t>(column)].align));
    default:
        return {};
    }
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto& columns = m_list.GetSpec().columns;
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size()))
        return {};
    const ListColumn& column = columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(column.caption.data(),
                                 static_cast<qsizetype>(column.caption.size()));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ToQt(column.align));
    return {};
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CListModel::BeforeInsert(int row) {
    beginInsertRows({}, row, row);
}

void CListModel::AfterInsert() {
    endInsertRows();
}

void CListModel::BeforeRemove(int first, int last) {
    beginRemoveRows({}, first, last);
}

void CListModel::AfterRemove() {
    endRemoveRows();
}

void CListModel::BeforeReset() {
    beginResetModel();
}

void CListModel::AfterReset() {
    endResetModel();
}

void CListModel::CellsChanged(int row, int firstColumn, int lastColumn) {
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

void CListModel::SelectionMoved(int row) {
    if (m_selectionMoved)
        m_selectionMoved(row);
}
