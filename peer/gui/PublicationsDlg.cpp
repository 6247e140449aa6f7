#include "peer/gui/PublicationsDlg.h"

#include "peer/PeerDialogRules.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

CPublicationsDlg::CPublicationsDlg(const CPeerObject* local, QWidget* parent) : QDialog(parent) {
    setObjectName("PublicationsDlg");
    setWindowTitle("Publications");
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("1142");
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({"Publication", "Subscriber"});
    m_list->setColumnWidth(0, 200);
    m_list->setColumnWidth(1, 160);
    for (const auto& [publication, subscriber] : PublicationRows(local))
        m_list->addTopLevelItem(new QTreeWidgetItem(
            {QString::fromStdString(publication), QString::fromStdString(subscriber)}));
    layout->addWidget(m_list);
    resize(400, 240);
}
