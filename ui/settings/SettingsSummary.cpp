#include "ui/settings/SettingsSummary.h"

#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "reports/ReportManager.h"
#include "ui/model/SettingsSummaryRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CSettingsSummary::CSettingsSummary(QWidget* parent) : QDialog(parent) {
    setObjectName("SettingsSummary");
    setWindowTitle("Current Settings");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("1080");
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({"Setting", "Value"});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    layout->addWidget(m_list);
    auto* bottom = new QHBoxLayout;
    m_dontShow = new QCheckBox("Don't show this window", this);
    m_dontShow->setObjectName("1081");
    bottom->addWidget(m_dontShow);
    bottom->addStretch();
    auto* close = new QPushButton("Close", this);
    close->setObjectName("1082");
    close->setDefault(true);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });

    // Read once: the list does not follow later changes.
    std::vector<std::string> watches;
    for (const auto& [key, owner] : g_Watches)
        watches.push_back(key);
    for (const SettingsSummaryRow& row :
         SettingsSummaryRows(Configuration, LocalReports(), watches)) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(row.setting));
        item->setText(1, QString::fromStdString(row.value));
    }
    m_dontShow->setChecked(!Configuration.GetShowSettings());
    resize(520, 520);
}

void CSettingsSummary::OnCloseButton() {
    Configuration.SetShowSettings(!m_dontShow->isChecked());
    accept();
}

void CSettingsSummary::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitColumns();
}

void CSettingsSummary::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list has its width once the dialog is laid out for showing.
    layout()->activate();
    FitColumns();
}

void CSettingsSummary::FitColumns() {
    const int width = m_list->viewport()->width();
    m_list->setColumnWidth(0, static_cast<int>(width * 0.4));
    m_list->setColumnWidth(1, static_cast<int>(width * 0.6));
}
