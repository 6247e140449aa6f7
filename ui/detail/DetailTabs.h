#pragma once

#include "ui/model/DetailPanelSets.h"

#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

class CCallDetailPanel;
class CDetailChart;
class CDetailChartCtrl;
class CDetailList;
class CDetailListCtrl;
class QLabel;

// The sub-tab control of one detail set: a page per tab in the set's visible order, each
// holding the report lists, caption labels and charts of its layout. A call set shows the
// lists of its CCallDetailPanel; the other sets keep their lists here. The ladder and message
// list pages belong to the main view's call panes, which hand them in with SetPage.
class CDetailTabs : public QTabWidget {
public:
    CDetailTabs(CCallDetailPanel& panel, QWidget* parent);
    CDetailTabs(int detailTabs, bool voiceQuality, QWidget* parent);
    ~CDetailTabs() override;

    // Puts the view's widget in the place of the flow or trace page; false when the set has
    // no such page.
    bool SetPage(DetailPageKind kind, QWidget* page);
    // The page of a caption, or null.
    QWidget* FindPage(const QString& caption) const;
    CDetailListCtrl* FindListCtrl(const QString& page, int id) const;
    // A list this set keeps itself (the sets that are not call sets), for their fillers.
    CDetailList* FindOwnList(int id) const;
    // A chart this set keeps itself, or null.
    CDetailChart* FindOwnChart(int id) const;
    // The same by caption, for the charts that share an id.
    CDetailChart* FindOwnChart(const std::string& caption) const;
    // The keypad summary value labels of the DTMF page (left, right), or null.
    QLabel* FindKeypadLabel(bool source) const;
    const std::vector<CDetailListCtrl*>& ListCtrls() const { return m_listCtrls; }
    const std::vector<CDetailChartCtrl*>& ChartCtrls() const { return m_chartCtrls; }

    // Redraws what changed in the lists and charts since the last call.
    void Sync();

private:
    void Build(const std::vector<DetailPageSpec>& pages,
               const std::vector<const CDetailList*>& lists,
               const std::vector<const CDetailChart*>& charts);
    QWidget* BuildPage(const DetailPageSpec& page,
                       std::vector<const CDetailList*>::const_iterator& list,
                       std::vector<const CDetailChart*>::const_iterator& chart);

    std::vector<DetailPageSpec> m_pages;
    // The lists and charts of a set that is not a call set.
    std::vector<std::unique_ptr<CDetailList>> m_ownLists;
    std::vector<std::unique_ptr<CDetailChart>> m_ownCharts;
    std::vector<CDetailListCtrl*> m_listCtrls;
    std::vector<QString> m_listCtrlPages;
    std::vector<CDetailChartCtrl*> m_chartCtrls;
    QLabel* m_keypadLabels[2] = {nullptr, nullptr};
    // The lists whose keypad summary each label shows.
    const CDetailList* m_keypadLists[2] = {nullptr, nullptr};
};
