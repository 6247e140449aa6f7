#include "ui/mainview/NetworkMonitorPane.h"

#include "ui/controls/DataScope.h"
#include "ui/controls/TimelineCtrl.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>

#include <sstream>

namespace {

// Where a control lives: the panel of the main tab, or the Network Monitor's sub-tab control.
enum class Parent { Panel, SubTabs };

struct TimelineSpec {
    int id;
    Parent parent;
    const char* caption;
    const char* units;
    double low, high;
    int decimals;
    const char* first;
    ChartColor firstColor;
    const char* second;
    ChartColor secondColor;
};

constexpr TimelineSpec kTimelines[] = {
    {1004, Parent::Panel, "Network Activity by Category", "Packets", 0, 1000, 0, "VoIP", 0xff0000,
     "Other", 0xffff00},
    {1003, Parent::Panel, "Bandwidth Consumption by Category", "Mb/Sec", 0, 1, 1, "VoIP", 0xff0000,
     "Other", 0xffff00},
    {1051, Parent::SubTabs, "VoIP Activity", "Packets", 0, 250, 0, "Media", 0xffff, "Signaling",
     0xff0000},
    {1002, Parent::SubTabs, "VoIP Bandwidth", "Mb/Sec", 0, 25, 1, "Media", 0xffff, "Signaling",
     0xff0000},
    {1001, Parent::SubTabs, "VoIP Call Activity by Protocol", "Active Calls", 0, 100, 0, "SIP",
     0xffff00, "H.323", 0xff0000},
    {1006, Parent::SubTabs, "Media Activity by Category", "Packets", 0, 2500, 0, "Audio", 0xff00,
     "Video", 0xff0000},
    {1005, Parent::SubTabs, "Media Bandwidth Consumption by Category", "Mb/Sec", 0, 25, 1, "Audio",
     0xff00, "Video", 0xff0000},
};

// How long a chart's history is: the point limit, a third of it, or the chart's default.
enum class History { P, PThird, Default };

struct ScopeSpec {
    int key; // the id, but netmon::kHttpPacketProfile for the chart that shows 6302 as well
    Parent parent;
    const char* title;
    int scheme;
    int style;
    const char* units;
    const char* suffix;
    History history;
    // "name>child|name|...": the values in order, with the key of a value's child chart.
    const char* values;
};

constexpr const char* kCodecs = "G.711>%d|G.721|G.722|G.723|G.728|G.729|AMR|GSM|MPEG|Other";

constexpr ScopeSpec kScopes[] = {
    // The panel's activity stack.
    {1057, Parent::Panel, "Current Network Activity by Protocol", 10, 1, "Packets/Sec", "Activity",
     History::P, "VoIP>1055|HTTP>1056|SMTP|POP3|FTP|SNMP|RTSP|Telnet|Other"},
    {1055, Parent::Panel, "VoIP Activity", 4, 1, "Packets", "Activity", History::P,
     "SIP|H.323>1051|MGCP|MEGACO|Audio>1053|Video>1054|RTCP"},
    {1051, Parent::Panel, "H.323 Activity", 4, 1, "Packets", "Activity", History::P,
     "RAS|H.225|H.245"},
    {1053, Parent::Panel, "Audio Activity by Codec", 5, 1, "Packets", "Activity", History::P,
     "G.711>1052|G.721|G.722|G.723|G.728|G.729|AMR|GSM|MPEG|Other"},
    {1052, Parent::Panel, "G.711 Activity by Sub-type", 4, 1, "Packets", "Activity", History::P,
     "G.711 Alaw|G.711 mUlaw"},
    {1054, Parent::Panel, "Video Activity by Codec", 4, 1, "Packets", "Activity", History::P,
     "H.261|H.263|H.264|MPEG"},
    {1056, Parent::Panel, "HTTP Activity", 4, 1, "Packets", "Activity", History::P, "HTTP|HTTPS"},
    // The panel's bandwidth stack.
    {6201, Parent::Panel, "Current Bandwidth Consumption by Protocol", 10, 1, "Mb/Sec",
     "Resource Consumption History", History::P,
     "VoIP>6203|HTTP>6202|SMTP|POP3|FTP|SNMP|RTSP|Telnet|Other"},
    {6203, Parent::Panel, "VoIP Bandwidth Consumption", 4, 1, "Mb/Sec",
     "VoIP Bandwidth Consumption History", History::P,
     "SIP|H.323>6207|MGCP|MEGACO|Audio>6205|Video>6204|RTCP"},
    {6207, Parent::Panel, "Current H.323 Bandwidth Usage", 4, 2, "Mb/Sec", "", History::P,
     "RAS|H.225|H.245"},
    {6205, Parent::Panel, "Audio Bandwidth Consumption", 5, 1, "Mb/Ssec", "", History::P,
     "G.711>6206|G.721|G.722|G.723|G.728|G.729|AMR|GSM|MPEG|Other"},
    {6206, Parent::Panel, "G.711 Bandwidth Consumption", 4, 1, "Mb/sec", "", History::P,
     "G.711 Alaw|G.711 mUlaw"},
    {6204, Parent::Panel, "Video Bandwidth Consumption", 4, 1, "Mb/Sec", "", History::P,
     "H.261|H.263|H.264|MPEG"},
    {6202, Parent::Panel, "HTTP Bandwidth Consumption", 4, 1, "Mb/Sec",
     "HTTP Bandwidth Consumption History", History::P, "HTTP|HTTPS"},
    // "Network Summary": the bandwidth profile.
    {6101, Parent::SubTabs, "Network Bandwidth Profile", 10, 2, "Bandwidth Consumption (MB)", "",
     History::P, "VoIP>6103|HTTP>6102|SMTP|POP3|FTP|SNMP|RTSP|Telnet|Other"},
    {6103, Parent::SubTabs, "VoIP Bandwidth Profile", 4, 2, "VoIP Bandwidth Usage", "", History::P,
     "SIP|H.323>6107|MGCP|MEGACO|Audio>6105|Video>6104|RTCP"},
    {6107, Parent::SubTabs, "H.323 Bandwidth Profile", 4, 2, "H.323 Bandwidth Distribution (%)", "",
     History::P, "RAS|H.225|H.245"},
    {6105, Parent::SubTabs, "Audio Bandwidth Profile", 5, 1, "Audio Bandwidth Usage", "",
     History::P, "G.711>6106|G.721|G.722|G.723|G.728|G.729|AMR|GSM|MPEG|Other"},
    {6106, Parent::SubTabs, "G.711 Bandwidth Profile", 4, 1, "G.711 Bandwidth Usage", "Bandwidth",
     History::P, "G.711 Alaw|G.711 mUlaw"},
    {6104, Parent::SubTabs, "Video Bandwidth Profile", 4, 1, "Video Bandwidth Usage", "",
     History::P, "H.261|H.263|H.264|MPEG"},
    {6102, Parent::SubTabs, "HTTP Bandwidth Profile", 4, 2, "HTTP Bandwidth Usage", "", History::P,
     "HTTP|HTTPS"},
    // "Network Summary": the packet profile.
    {6301, Parent::SubTabs, "Network Packet Profile", 10, 2, "Packets", "", History::P,
     "VoIP>6302|HTTP>106302|SMTP|POP3|FTP|SNMP|RTSP|Telnet|Other"},
    {6302, Parent::SubTabs, "VoIP Packet Profile", 4, 1, "Packets", "", History::P,
     "SIP|H.323>6306|MGCP|MEGACO|Audio>6304|Video>6303|RTCP"},
    {6306, Parent::SubTabs, "H.323 Packet Profile", 4, 1, "H.323 Packets", "", History::P,
     "RAS|H.225|H.245"},
    {6304, Parent::SubTabs, "Audio Packet Profile", 5, 1, "Audio Packets", "", History::P,
     "G.711>6305|G.721|G.722|G.723|G.728|G.729|AMR|GSM|MPEG|Other"},
    {6305, Parent::SubTabs, "G.711 Packet Profile", 4, 1, "G.711 Packets", "", History::P,
     "G.711 Alaw|G.711 mUlaw"},
    {6303, Parent::SubTabs, "Video Packet Profile", 4, 1, "Video Packets", "", History::P,
     "H.261|H.263|H.264|MPEG"},
    {netmon::kHttpPacketProfile, Parent::SubTabs, "HTTP Packet Profile", 4, 1, "Packets", "",
     History::P, "HTTP|HTTPS"},
    // "VoIP Summary" and "Media Summary".
    {3202, Parent::SubTabs, "VoIP Calls by Protocol", 13, 1, "Calls", "", History::PThird,
     "SIP>3203|H.323>3204|MGCP>3205|MEGACO>3206"},
    {3203, Parent::SubTabs, "SIP Call Summary", 12, 1, "Calls", "", History::PThird,
     "Pass|Fail|Timeout|Active"},
    {3204, Parent::SubTabs, "H.323 Call Summary", 12, 1, "Calls", "", History::PThird,
     "Pass|Fail|Timeout|Active"},
    {3205, Parent::SubTabs, "MGCP Call Summary", 12, 1, "Calls", "", History::PThird,
     "Pass|Fail|Timeout|Active"},
    {3206, Parent::SubTabs, "MEGACO Call Summary", 12, 1, "Calls", "", History::PThird,
     "Pass|Fail|Timeout|Active"},
    {3207, Parent::SubTabs, "VoIP Call Results", 12, 1, "Calls", "", History::PThird,
     "Pass|Fail|Timeout|Active"},
    {3402, Parent::SubTabs, "Audio Activity by Type", 5, 1, "Mb/Sec", "", History::P,
     "G.711>3403|G.721|G.722|G.723|G.728|G.729|AMR|GSM|MPEG|Other"},
    {3403, Parent::SubTabs, "G.711 Summary", 4, 2, "Bandwidth Percent", "", History::Default,
     "G.711 Alaw|G.711 mUlaw"},
    {3404, Parent::SubTabs, "Video Activity by Type", 4, 1, "Mb/Sec", "", History::PThird,
     "H.261|H.263|H.264|MPEG"},
    {3411, Parent::SubTabs, "Active Media Streams", 11, 1, "Streams", "", History::PThird,
     "Audio|Video"},
};

// The charts that top a stack; every other one starts hidden behind its parent.
constexpr int kPanelTops[] = {1057, 6201};
constexpr int kSummaryTops[] = {6101, 6301};

struct TableSpec {
    int id;
    // Column captions; the widths are set by the layout.
    std::vector<const char*> columns;
    std::vector<const char*> rows;
};

const std::vector<TableSpec>& Tables() {
    static const std::vector<TableSpec> tables = {
        {5101,
         {"Protocol", "Packets", "Bytes"},
         {"IP",    "",      "ICMP", "UDP",  "TCP",  "",       "H.323", "RAS",    "TPKT", "H.225",
          "H.245", "",      "SIP",  "",     "MGCP", "MEGACO", "",      "RTP",    "RTCP", "",
          "HTTP",  "HTTPS", "SMTP", "POP3", "FTP",  "SNMP",   "RTSP",  "Telnet", "",     "Other"}},
        {5102,
         {"Processing", "Packets", "(%)"},
         {"Total Packets Received", "", "Packets Processed", "Packets Missed", "Packets Discarded",
          "", "Total RTP Packets Lost", "", "", "", "Packets/Sec. (Avg)"}},
        {5105,
         {"Average Network Metrics", "Value"},
         {"Audio Jitter (ms)", "Audio Listening MOS (% of Optimal)",
          "Audio Listening R Factor (% of Optimal)", "Audio Conversational MOS (% of Optimal)",
          "Audio Conversational R Factor (% of Optimal)", "", "Initial Response Time (ms)",
          "Tear Down Time (ms)"}},
        {5103,
         {"Call Metrics", "Value"},
         {"Current SIP Calls", "Total SIP Calls Passed", "Total SIP Calls Failed", "",
          "Current H.323 Calls", "Total H.323 Calls Passed", "Total H.323 Calls Failed", "", "", "",
          "Current Endpoints"}},
        {5104, {"Maximums", "Value"}, {"VoIP Calls", "VoIP Bandwidth(Mb/s)", "VoIP Packets/Sec"}},
    };
    return tables;
}

// What each sub-tab shows.
struct SubTabPage {
    const char* caption;
    std::vector<int> scopes;
    std::vector<int> timelines;
    std::vector<int> tables;
};

const std::vector<SubTabPage>& SubTabPages() {
    static const std::vector<SubTabPage> pages = {
        {"Network Summary", {6101, 6301}, {}, {}},
        {"Network Details", {}, {}, {5101, 5102, 5103, 5104, 5105}},
        {"VoIP Summary", {3202, 3207}, {1001, 1051, 1002}, {}},
        {"Media Summary", {3402, 3404, 3411}, {1005, 1006}, {}},
    };
    return pages;
}

QRect FromCorners(int left, int top, int right, int bottom) {
    return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

} // namespace

int CNetworkMonitorPane::PointLimitForScreenWidth(int width) {
    if (width >= 800 && width < 1024)
        return 60;
    if (width >= 1024 && width < 1150)
        return 90;
    if (width >= 1150 && width < 1280)
        return 100;
    if (width >= 1280 && width < 1600)
        return 120;
    return 150;
}

int CNetworkMonitorPane::PointLimitForWindowWidth(int width) {
    return width < 800 ? 60 : PointLimitForScreenWidth(width);
}

CNetworkMonitorPane::CNetworkMonitorPane(QWidget* subTabs, QWidget* parent)
    : QWidget(parent), m_subTabs(subTabs) {
    setObjectName(QStringLiteral("NetworkMonitorPanel"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_pointLimit = PointLimitForScreenWidth(screen ? screen->geometry().width() : 0);
    if (m_subTabs == nullptr) {
        // Without the detail area's control the sub-tabs get a window of their own that is
        // never shown: the charts still take their values.
        m_subTabs = new QWidget(this);
        m_subTabs->hide();
    }
    m_subTabBar = new QTabBar(m_subTabs);
    m_subTabBar->setObjectName(QStringLiteral("NetworkMonitorSubTabs"));
    m_subTabBar->setExpanding(false);
    m_subTabBar->setDrawBase(true);
    for (const SubTabPage& page : SubTabPages())
        m_subTabBar->addTab(QString::fromUtf8(page.caption));
    CreateTimelines();
    CreateScopes();
    CreateTables();
    m_subTabs->installEventFilter(this);
    connect(m_subTabBar, &QTabBar::currentChanged, this, [this](int index) { ShowSubTab(index); });
    ShowSubTab(0);
}

CNetworkMonitorPane::~CNetworkMonitorPane() {
    if (m_subTabs)
        m_subTabs->removeEventFilter(this);
}

void CNetworkMonitorPane::CreateTimelines() {
    for (const TimelineSpec& spec : kTimelines) {
        QWidget* parent = spec.parent == Parent::Panel ? this : m_subTabs;
        auto* timeline = new CTimelineCtrl(spec.id, parent);
        CTimelineChart& chart = timeline->Chart();
        chart.SetCaption(spec.caption);
        chart.SetUnits(spec.units);
        chart.SetRange(spec.low, spec.high, spec.decimals);
        chart.SetPointLimit(m_pointLimit);
        chart.SetScale(1.0);
        chart.SetStyle(CTimelineChart::kStackedBars);
        chart.SetTitle(spec.first);
        chart.SetLineColor(spec.firstColor);
        chart.SetSubtitle(spec.second);
        chart.SetFillColor(spec.secondColor);
        if (spec.parent == Parent::SubTabs)
            timeline->hide();
        m_timelines[spec.id] = timeline;
    }
}

void CNetworkMonitorPane::CreateScopes() {
    for (const ScopeSpec& spec : kScopes) {
        QWidget* parent = spec.parent == Parent::Panel ? this : m_subTabs;
        const int ctrlId = spec.key == netmon::kHttpPacketProfile ? 6302 : spec.key;
        auto* scope = new CDataScope(ctrlId, parent);
        scope->SetTitle(spec.title);
        CScopeChart& chart = scope->Chart();
        chart.SetColorScheme(spec.scheme);
        chart.SetStyle(spec.style);
        chart.SetUnits(spec.units);
        chart.SetTitleSuffix(spec.suffix);
        if (spec.history == History::P)
            chart.SetHistoryLength(m_pointLimit);
        else if (spec.history == History::PThird)
            chart.SetHistoryLength(m_pointLimit / 3);
        if (spec.key == 6101)
            chart.SetScale(1.0);
        scope->hide();
        m_scopes[spec.key] = scope;
    }
    // The values, once every chart exists, so that each can name its child.
    for (const ScopeSpec& spec : kScopes) {
        CDataScope* scope = m_scopes[spec.key];
        std::stringstream values(spec.values);
        std::string value;
        while (std::getline(values, value, '|')) {
            CDataScope* child = nullptr;
            if (const size_t arrow = value.find('>'); arrow != std::string::npos) {
                child = FindScope(std::stoi(value.substr(arrow + 1)));
                value.resize(arrow);
            }
            scope->AddValue(0.0, value, child);
        }
    }
    for (const int id : kPanelTops)
        m_scopes[id]->show();
}

void CNetworkMonitorPane::CreateTables() {
    for (const TableSpec& spec : Tables()) {
        auto* table = new QTableWidget(static_cast<int>(spec.rows.size()),
                                       static_cast<int>(spec.columns.size()), m_subTabs);
        table->setObjectName(QString::number(spec.id));
        table->verticalHeader()->hide();
        table->verticalHeader()->setDefaultSectionSize(18);
        table->setShowGrid(true);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setWordWrap(false);
        QStringList captions;
        for (const char* caption : spec.columns)
            captions << QString::fromUtf8(caption);
        table->setHorizontalHeaderLabels(captions);
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column) {
                auto* item = new QTableWidgetItem(
                    column == 0 ? QString::fromUtf8(spec.rows[static_cast<size_t>(row)])
                                : QString());
                item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(row, column, item);
            }
        table->hide();
        m_tables[spec.id] = table;
    }
}

CDataScope* CNetworkMonitorPane::FindScope(int id) const {
    const auto found = m_scopes.find(id);
    return found != m_scopes.end() ? found->second : nullptr;
}

CTimelineCtrl* CNetworkMonitorPane::FindTimeline(int id) const {
    const auto found = m_timelines.find(id);
    return found != m_timelines.end() ? found->second : nullptr;
}

QTableWidget* CNetworkMonitorPane::FindTable(int id) const {
    const auto found = m_tables.find(id);
    return found != m_tables.end() ? found->second : nullptr;
}

void CNetworkMonitorPane::ShowSubTab(int index) {
    const std::vector<SubTabPage>& pages = SubTabPages();
    // Every other page is hidden first, so that two pages never show together.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (static_cast<int>(i) == index)
            continue;
        for (const int id : pages[i].scopes)
            FindScope(id)->ShowScope(false);
        for (const int id : pages[i].timelines)
            FindTimeline(id)->hide();
        for (const int id : pages[i].tables)
            FindTable(id)->hide();
    }
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return;
    for (const int id : pages[static_cast<size_t>(index)].scopes)
        FindScope(id)->ShowScope(true);
    for (const int id : pages[static_cast<size_t>(index)].timelines)
        FindTimeline(id)->show();
    for (const int id : pages[static_cast<size_t>(index)].tables)
        FindTable(id)->show();
}

void CNetworkMonitorPane::ShowNetworkCharts(bool show) {
    for (const int id : {1003, 1004})
        FindTimeline(id)->setVisible(show);
    for (const int id : kPanelTops)
        FindScope(id)->ShowScope(show);
}

void CNetworkMonitorPane::Update(const NetworkMonitorUpdate& update) {
    if (!update.updated)
        return;
    for (const auto& [id, values] : update.charts) {
        CDataScope* scope = FindScope(id);
        if (scope == nullptr)
            continue;
        for (size_t i = 0; i < values.size(); ++i)
            scope->SetValue(static_cast<int>(i), values[i]);
    }
    for (const auto& [id, samples] : update.timelines) {
        CTimelineCtrl* timeline = FindTimeline(id);
        if (timeline == nullptr)
            continue;
        if (update.startsFromNothing && update.timelineSamples > 0 &&
            timeline->Chart().GetPointCount() == 0)
            timeline->AddPoint(0.0, samples.second == kNoPlotValue ? kNoPlotValue : 0.0);
        for (int sample = 0; sample < update.timelineSamples; ++sample)
            timeline->AddPoint(samples.first, samples.second);
    }
    for (const auto& [id, cells] : update.tables) {
        QTableWidget* table = FindTable(id);
        if (table == nullptr)
            continue;
        for (const TableCell& cell : cells) {
            QTableWidgetItem* item = table->item(cell.row, cell.column);
            const QString text = QString::fromStdString(cell.text);
            if (item != nullptr && item->text() != text)
                item->setText(text);
        }
    }
}

void CNetworkMonitorPane::Reset() {
    for (const auto& [id, timeline] : m_timelines)
        timeline->Reset();
    // A family's top chart resets its descendants with it.
    for (const auto& [id, scope] : m_scopes)
        if (scope->BackLink() == nullptr)
            scope->ResetValues();
    for (const auto& [id, table] : m_tables)
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 1; column < table->columnCount(); ++column)
                if (QTableWidgetItem* item = table->item(row, column))
                    item->setText(QString());
}

void CNetworkMonitorPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutPanel();
}

bool CNetworkMonitorPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_subTabs && event->type() == QEvent::Resize)
        LayoutSubTabs();
    return QWidget::eventFilter(watched, event);
}

void CNetworkMonitorPane::LayoutPanel() {
    // The main window here is seldom the whole screen (and an offscreen or nested display
    // reports a screen of its own size): the timelines take their window from the width the
    // program's window has, so that their plot fits the chart at any size of it.
    const int limit = PointLimitForWindowWidth(window()->width());
    if (limit != m_timelinePointLimit) {
        m_timelinePointLimit = limit;
        for (const auto& [id, timeline] : m_timelines) {
            timeline->Chart().SetPointLimit(limit);
            timeline->update();
        }
    }
    const int w = width() / 2 - 6;
    const int h = height() / 2 - 8;
    FindTimeline(1004)->setGeometry(FromCorners(4, 4, 4 + w, 4 + h));
    FindTimeline(1003)->setGeometry(FromCorners(4, 8 + h, 4 + w, 8 + 2 * h));
    const QRect activity = FromCorners(8 + w, 4, 8 + 2 * w, 4 + h);
    const QRect bandwidth = FromCorners(8 + w, 8 + h, 8 + 2 * w, 8 + 2 * h);
    for (const ScopeSpec& spec : kScopes) {
        if (spec.parent != Parent::Panel)
            continue;
        const bool inActivity = spec.key / 1000 == 1;
        FindScope(spec.key)->setGeometry(inActivity ? activity : bandwidth);
    }
}

void CNetworkMonitorPane::LayoutSubTabs() {
    const int width = m_subTabs->width();
    const int height = m_subTabs->height();
    m_subTabBar->setGeometry(0, 0, width, m_subTabBar->sizeHint().height());

    // "Network Summary": the two profiles side by side.
    const int w = width / 2 - 6 + 2;
    const int h = 2 * ((height - 28) / 2 - 8);
    const QRect bandwidth = FromCorners(3, 32, 3 + w, 40 + h);
    const QRect packets = FromCorners(7 + w, 32, 7 + 2 * w, 40 + h);

    // "VoIP Summary" and "Media Summary": two timelines on the left, the charts on the right.
    const int hv = (height - 40) / 2;
    const int wv = width / 2 - 8;
    FindTimeline(1051)->setGeometry(FromCorners(4, 32, 4 + wv, 32 + hv));
    FindTimeline(1002)->setGeometry(FromCorners(4, 32 + hv, 4 + wv, 32 + 2 * hv));
    FindTimeline(1001)->setGeometry(FromCorners(4 + wv, 32, 4 + 2 * wv, 32 + hv));
    const QRect calls = FromCorners(4 + wv, 32 + hv, wv + wv / 2, 32 + 2 * hv);
    FindScope(3207)->setGeometry(
        FromCorners(wv + wv / 2, 32 + hv, wv + 2 * (wv / 2) - 4, 32 + 2 * hv));
    FindTimeline(1006)->setGeometry(FromCorners(4, 32, 4 + wv, 32 + hv));
    FindTimeline(1005)->setGeometry(FromCorners(4, 32 + hv, 4 + wv, 32 + 2 * hv));
    const QRect audio = FromCorners(4 + wv, 32, 4 + 2 * wv, 32 + hv);
    FindScope(3404)->setGeometry(FromCorners(4 + wv, 32 + hv, wv + wv / 2, 32 + 2 * hv));
    FindScope(3411)->setGeometry(
        FromCorners(wv + wv / 2, 32 + hv, wv + 2 * (wv / 2) - 4, 32 + 2 * hv));
    for (const ScopeSpec& spec : kScopes) {
        if (spec.parent != Parent::SubTabs)
            continue;
        const int key = spec.key;
        if (key == 6101 || (key >= 6102 && key <= 6107))
            FindScope(key)->setGeometry(bandwidth);
        else if (key == netmon::kHttpPacketProfile || (key >= 6301 && key <= 6306))
            FindScope(key)->setGeometry(packets);
        else if (key >= 3202 && key <= 3206)
            FindScope(key)->setGeometry(calls);
        else if (key == 3402 || key == 3403)
            FindScope(key)->setGeometry(audio);
    }

    // "Network Details": the protocol table on the left, four tables on the right.
    const QRect protocols = FromCorners(10, 30, width / 2 - 5, height - 10);
    const int left = width / 2 + 5;
    const int right = left + width / 4 - 10;
    const int rightLeft = (width / 4) * 3 + 5;
    const std::pair<int, QRect> places[] = {
        {5101, protocols},
        {5102, FromCorners(left, 30, right, height / 2 - 5)},
        {5105, FromCorners(left, height / 2 + 5, right, height - 10)},
        {5103, FromCorners(rightLeft, 30, width - 10, height / 2 - 5)},
        {5104, FromCorners(rightLeft, height / 2 + 5, width - 10, height - 10)},
    };
    for (const auto& [id, place] : places) {
        QTableWidget* table = FindTable(id);
        table->setGeometry(place);
        // The widths are shares of what the table shows inside its frame and scroll bar, so
        // that every column fits without a horizontal scroll bar.
        const int W = place.width() - 2 * table->frameWidth() -
                      table->verticalScrollBar()->sizeHint().width();
        std::vector<int> widths;
        switch (id) {
        case 5101:
            widths = {W / 5, W / 5 + 50, W / 5 + 50};
            break;
        case 5102:
            widths = {W / 2, W * 3 / 10, W / 5};
            break;
        case 5105:
            widths = {W / 2 + 80, W / 2 - 80};
            break;
        default:
            widths = {W / 2, W / 2};
            break;
        }
        for (size_t c = 0; c < widths.size(); ++c)
            table->setColumnWidth(static_cast<int>(c), std::max(widths[c], 20));
        // The metrics' labels are long for a quarter of the panel: where one does not fit its
        // column, its row takes a second line rather than cutting the label short, and the
        // blank row between the quality and the time metrics gives up half its height for it.
        if (id == 5105) {
            table->setWordWrap(true);
            table->verticalHeader()->setMinimumSectionSize(4);
            table->resizeRowsToContents();
            for (int row = 0; row < table->rowCount(); ++row) {
                if (table->item(row, 0)->text().isEmpty())
                    table->setRowHeight(row, table->rowHeight(row) / 2);
            }
        }
    }
}
