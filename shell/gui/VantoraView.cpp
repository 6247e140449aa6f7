#include "shell/gui/VantoraView.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/Statistics.h"
#include "core/SystemHelpers.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CVantoraView::CVantoraView(CMainFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_document(frame.GetDocument()),
      m_clock([] { return std::time(nullptr); }) {
    setObjectName("VantoraView");
    auto* layout = new QHBoxLayout(this);
    // The product's panel down the left side.
    auto* banner =
        new QLabel(QString("<b>%1</b><br>%2").arg(kProductName).arg(kProductVersion), this);
    banner->setObjectName("192");
    banner->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    banner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    banner->setMinimumWidth(120);
    banner->setMargin(8);
    layout->addWidget(banner);

    auto* middle = new QVBoxLayout;
    m_gaugeSlot = new QWidget(this);
    m_gaugeSlot->setObjectName(QString::number(kGauge));
    m_gaugeSlot->setFixedHeight(44);
    auto* slotLayout = new QVBoxLayout(m_gaugeSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(m_gaugeSlot);
    middle->addWidget(MakeCallStatistics());
    layout->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(MakeConnectionInformation());
    auto* sessionBox = new QGroupBox("Session Information", this);
    auto* sessionLayout = new QVBoxLayout(sessionBox);
    m_sessionList = new QListWidget(sessionBox);
    m_sessionList->setObjectName(QString::number(kSessionInformation));
    m_sessionList->setMinimumWidth(
        fontMetrics().horizontalAdvance("00:00:00 00-00-00: aggr. disconnect") + 32);
    sessionLayout->addWidget(m_sessionList);
    right->addWidget(sessionBox, 1);
    layout->addLayout(right, 1);

    // Timer 1: a tick each second while a run is active.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_document.IsRunning())
            Tick();
    });
    m_timer->start(1000);
    LogInfo("VantoraView: the station view is up; it shows the run each second while one is "
            "active");
}

QLabel* CVantoraView::AddText(int controlId, const char* initial) {
    auto* label = new QLabel(initial, this);
    label->setObjectName(QString::number(controlId));
    label->setMinimumWidth(80);
    m_texts[controlId] = label;
    return label;
}

QGroupBox* CVantoraView::MakeCallStatistics() {
    auto* box = new QGroupBox("Call Statistics", this);
    auto* grid = new QGridLayout(box);
    const struct {
        const char* caption;
        int controlId;
    } rows[] = {
        {"Active calls:", kActiveCalls},       {"Completed calls:", kCompletedCalls},
        {"Reported calls:", kReportedCalls},   {"Queued calls:", kQueuedCalls},
        {"Attempted calls:", kAttemptedCalls}, {"Pending Transactions:", kPendingTransactions}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(r.caption, box), row, 0);
        QLabel* value = AddText(r.controlId, "0");
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setParent(box);
        grid->addWidget(value, row, 1);
        ++row;
    }
    return box;
}

QGroupBox* CVantoraView::MakeConnectionInformation() {
    auto* box = new QGroupBox("Connection Information", this);
    auto* grid = new QGridLayout(box);
    const auto place = [&](QLabel* label, int row, int column) {
        label->setParent(box);
        grid->addWidget(label, row, column);
    };
    place(new QLabel("Aggregator:"), 0, 0);
    place(AddText(kAggregator, "Not Connected"), 0, 1);
    place(AddText(kAggregatorTimeLabel, ""), 1, 0);
    place(AddText(kAggregatorTime, ""), 1, 1);
    place(AddText(kLostLabel, ""), 2, 0);
    place(AddText(kLost, ""), 2, 1);
    place(AddText(kAttemptsLabel, ""), 3, 0);
    place(AddText(kAttempts, ""), 3, 1);
    place(new QLabel("Daemon:"), 4, 0);
    place(AddText(kDaemon, "Not Connected"), 4, 1);
    grid->setColumnStretch(1, 1);
    // The link lines and times fit whole at any desktop font.
    const int line = fontMetrics().horizontalAdvance("Connected on 255.255.255.255:65535") + 8;
    for (int id : {kAggregator, kDaemon, kAggregatorTime})
        Text(id)->setMinimumWidth(line);
    return box;
}

void CVantoraView::SetGauge(QWidget* gauge, GaugeShow show) {
    if (gauge == nullptr)
        return;
    gauge->setParent(m_gaugeSlot);
    gauge->setObjectName(QString::number(kGauge));
    m_gaugeSlot->layout()->addWidget(gauge);
    m_gauge = gauge;
    m_showGauge = std::move(show);
    // As the form starts: the range 0 to 100.
    if (m_showGauge)
        m_showGauge(100, 0.0);
}

void CVantoraView::FitFrame() {
    // The frame fits the form; a status pane that grew with its figure widens it, so that no
    // pane covers another.
    const int wanted = m_frame.statusBar()->sizeHint().width();
    if (wanted > m_frame.width())
        m_frame.resize(wanted, m_frame.height());
}

QLabel* CVantoraView::Text(int controlId) const {
    const auto found = m_texts.find(controlId);
    return found == m_texts.end() ? nullptr : found->second;
}

void CVantoraView::Tick() {
    ++m_ticks;
    const std::time_t now = m_clock();
    // A replay's session is told in capture times, also once it has ended.
    if (m_document.IsRunning())
        m_replaying = g_ReplayMode.load();
    const StationTick tick =
        m_status.Tick(ReadStationFigures(now, m_replaying), StationLinks().Snapshot(), now,
                      Configuration.GetRebootStation());
    const auto set = [this](int controlId, const std::string& text) {
        if (QLabel* label = Text(controlId))
            label->setText(ToQString(text));
    };
    m_frame.SetPaneText(1, ToQString(tick.sessionPane));
    set(kActiveCalls, tick.activeCalls);
    set(kCompletedCalls, tick.completedCalls);
    m_frame.SetPaneText(2, ToQString(tick.ratePane));
    set(kReportedCalls, tick.reportedCalls);
    set(kQueuedCalls, tick.queuedCalls);
    m_frame.SetPaneText(3, ToQString(tick.errorsPane));
    set(kAttemptedCalls, tick.attemptedCalls);
    m_frame.SetPaneText(4, ToQString(tick.errorRatePane));
    m_frame.SetPaneText(5, ToQString(tick.registeredPane));
    if (m_showGauge)
        m_showGauge(tick.gaugeFullScale, tick.gaugeValue);
    set(kAggregator, tick.aggregatorLine);
    set(kAggregatorTimeLabel, tick.aggregatorLabel);
    set(kAggregatorTime, tick.aggregatorTime);
    set(kLostLabel, tick.lostLabel);
    set(kLost, tick.lost);
    set(kAttemptsLabel, tick.attemptsLabel);
    set(kAttempts, tick.attempts);
    set(kDaemon, tick.daemonLine);
    set(kPendingTransactions, tick.pending);
    for (const std::string& line : tick.newLines) {
        m_sessionList->addItem(ToQString(line));
        LogInfo("VantoraView: %s", line.c_str());
    }
    if (!tick.newLines.empty())
        m_sessionList->scrollToBottom();
    FitFrame();
    if (tick.rebootLine) {
        LogOverride("%s", tick.rebootLine->c_str());
        // Through the guarded system actions: a workstation that does not allow it stays up.
        if (!RebootNow())
            LogWarning("VantoraView: the workstation's restart was refused; the station runs on");
    }
}
