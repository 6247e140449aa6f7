#include "ui/detail/DetailTabs.h"

#include "ui/detail/DetailChartCtrl.h"
#include "ui/detail/DetailListCtrl.h"
#include "ui/model/CallDetailPanel.h"
#include "ui/model/DetailChart.h"
#include "ui/model/DetailList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The registration charts keep the whole width unit, every other chart half of it.
constexpr int kScreenWidth = 1280;
constexpr int kRegistrationCharts = 2099;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* MakeCaption(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(Text(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CDetailTabs::CDetailTabs(CCallDetailPanel& panel, QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("DetailTabs%1").arg(CallDetailTabsId(panel.GetSet())));
    std::vector<const CDetailList*> lists;
    std::vector<const CDetailChart*> charts;
    for (const DetailPageSpec& page : panel.GetPages())
        for (const DetailListSpec& list : page.lists)
            lists.push_back(panel.FindList(page.caption, list.id));
    for (const auto& chart : panel.Charts())
        charts.push_back(chart.get());
    Build(panel.GetPages(), lists, charts);
}

CDetailTabs::CDetailTabs(int detailTabs, bool voiceQuality, QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("DetailTabs%1").arg(detailTabs));
    const std::vector<DetailPageSpec> pages = OtherDetailPages(detailTabs, voiceQuality);
    std::vector<const CDetailList*> lists;
    std::vector<const CDetailChart*> charts;
    const int unit = DetailWidthUnit(kScreenWidth);
    for (const DetailPageSpec& page : pages) {
        for (const DetailListSpec& list : page.lists) {
            m_ownLists.push_back(std::make_unique<CDetailList>(list));
            lists.push_back(m_ownLists.back().get());
        }
        for (const DetailChartSpec& chart : page.charts) {
            m_ownCharts.push_back(std::make_unique<CDetailChart>(
                chart, chart.id == kRegistrationCharts ? unit : unit / 2));
            charts.push_back(m_ownCharts.back().get());
        }
    }
    Build(pages, lists, charts);
}

CDetailTabs::~CDetailTabs() {
    // The controls read the lists this object owns: they go first.
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
}

void CDetailTabs::Build(const std::vector<DetailPageSpec>& pages,
                        const std::vector<const CDetailList*>& lists,
                        const std::vector<const CDetailChart*>& charts) {
    m_pages = pages;
    auto list = lists.cbegin();
    auto chart = charts.cbegin();
    for (const DetailPageSpec& page : m_pages)
        addTab(BuildPage(page, list, chart), Text(page.caption));
}

QWidget* CDetailTabs::BuildPage(const DetailPageSpec& spec,
                                std::vector<const CDetailList*>::const_iterator& list,
                                std::vector<const CDetailChart*>::const_iterator& chart) {
    auto* page = new QWidget;
    page->setObjectName(Text(spec.caption));
    if (spec.kind != DetailPageKind::Lists)
        return page; // the view's ladder or message list takes its place

    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);
    if (!spec.charts.empty()) {
        auto* grid = new QGridLayout;
        grid->setSpacing(4);
        // Three columns of two rows; pages with fewer charts fill the first columns.
        const int rows = spec.charts.size() > 2 ? 2 : static_cast<int>(spec.charts.size());
        for (size_t i = 0; i < spec.charts.size(); ++i, ++chart) {
            auto* ctrl = new CDetailChartCtrl(**chart, page);
            m_chartCtrls.push_back(ctrl);
            grid->addWidget(ctrl, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
        }
        layout->addLayout(grid, spec.lists.empty() ? 1 : 2);
    }
    for (const DetailListSpec& listSpec : spec.lists) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        if (!listSpec.summaryCaption.empty()) {
            auto* summary = new QHBoxLayout;
            summary->addWidget(MakeCaption(listSpec.summaryCaption, page));
            auto* value = new QLabel(page);
            value->setTextFormat(Qt::PlainText);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            const bool source = m_keypadLabels[0] == nullptr;
            value->setObjectName(source ? QStringLiteral("SourceKeypad")
                                        : QStringLiteral("DestKeypad"));
            m_keypadLabels[source ? 0 : 1] = value;
            m_keypadLists[source ? 0 : 1] = *list;
            summary->addWidget(value, 1);
            column->addLayout(summary);
        }
        if (!listSpec.caption.empty())
            column->addWidget(MakeCaption(listSpec.caption, page));
        auto* ctrl = new CDetailListCtrl(**list, page);
        ++list;
        m_listCtrls.push_back(ctrl);
        m_listCtrlPages.push_back(Text(spec.caption));
        column->addWidget(ctrl, 1);
        layout->addLayout(column, 1);
    }
    return page;
}

bool CDetailTabs::SetPage(DetailPageKind kind, QWidget* page) {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].kind != kind)
            continue;
        const int index = static_cast<int>(i);
        QWidget* placeholder = widget(index);
        const int current = currentIndex();
        removeTab(index);
        delete placeholder;
        page->setObjectName(Text(m_pages[i].caption));
        insertTab(index, page, Text(m_pages[i].caption));
        setCurrentIndex(current);
        return true;
    }
    return false;
}

QWidget* CDetailTabs::FindPage(const QString& caption) const {
    for (int i = 0; i < count(); ++i)
        if (tabText(i) == caption)
            return widget(i);
    return nullptr;
}

CDetailListCtrl* CDetailTabs::FindListCtrl(const QString& page, int id) const {
    for (size_t i = 0; i < m_listCtrls.size(); ++i)
        if (m_listCtrlPages[i] == page && m_listCtrls[i]->GetList().GetId() == id)
            return m_listCtrls[i];
    return nullptr;
}

CDetailList* CDetailTabs::FindOwnList(int id) const {
    for (const auto& list : m_ownLists)
        if (list->GetId() == id)
            return list.get();
    return nullptr;
}

CDetailChart* CDetailTabs::FindOwnChart(int id) const {
    for (const auto& chart : m_ownCharts)
        if (chart->GetSpec().id == id)
            return chart.get();
    return nullptr;
}

CDetailChart* CDetailTabs::FindOwnChart(const std::string& caption) const {
    for (const auto& chart : m_ownCharts)
        if (chart->GetSpec().caption == caption)
            return chart.get();
    return nullptr;
}

QLabel* CDetailTabs::FindKeypadLabel(bool source) const {
    return m_keypadLabels[source ? 0 : 1];
}

void CDetailTabs::Sync() {
    for (CDetailListCtrl* ctrl : m_listCtrls)
        ctrl->Sync();
    for (CDetailChartCtrl* ctrl : m_chartCtrls)
        ctrl->Sync();
    for (int i = 0; i < 2; ++i)
        if (m_keypadLabels[i] != nullptr && m_keypadLists[i] != nullptr) {
            const QString text = Text(m_keypadLists[i]->GetSummary());
            if (m_keypadLabels[i]->text() != text)
                m_keypadLabels[i]->setText(text);
        }
}
