#include "peer/gui/PeerSummaryDlg.h"

#include "peer/gui/PeerRefusalBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void FillSummaryList(QComboBox& list, const std::vector<std::pair<int, std::string>>& entries,
                     int selected) {
    for (const auto& [number, text] : entries)
        list.addItem(QString::fromStdString(text), number);
    const int index = list.findData(selected);
    list.setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

CPeerSummaryDlg::CPeerSummaryDlg(QWidget* parent, const PeerSummarySettings& settings)
    : QDialog(parent), m_settings(settings) {
    setObjectName("PeerSummaryDlg");
    setWindowTitle("Remote Peer Summary");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QString::number(IDC_SUMMARY_MODE));
    FillSummaryList(*m_mode, PeerSummaryModes(), m_settings.mode);
    m_interval = new QLineEdit(QString::number(m_settings.interval), this);
    m_interval->setObjectName(QString::number(IDC_SUMMARY_INTERVAL));
    m_interval->setValidator(new QIntValidator(0, 99999, m_interval));
    auto* interval = new QHBoxLayout;
    interval->addWidget(m_interval);
    interval->addWidget(new QLabel("(seconds)", this));
    m_depth = new QComboBox(this);
    m_depth->setObjectName(QString::number(IDC_SUMMARY_DEPTH));
    FillSummaryList(*m_depth, PeerSummaryDepths(), m_settings.depth);
    form->addRow("Remote Call Refresh Mode:", m_mode);
    form->addRow("Remote Call Refresh Interval:", interval);
    form->addRow("Remote Call Summary Depth:", m_depth);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { OnModeChange(); });
    // The interval is open with the member's own mode only when that is 3 or 4.
    m_interval->setEnabled(PeerSummaryTakesInterval(m_settings.mode));
}

std::optional<int> CPeerSummaryDlg::SelectedMode() const {
    if (m_mode->currentIndex() < 0)
        return std::nullopt;
    return m_mode->currentData().toInt();
}

void CPeerSummaryDlg::OnModeChange() {
    m_interval->setEnabled(PeerSummaryTakesInterval(SelectedMode()));
}

void CPeerSummaryDlg::accept() {
    std::optional<int> depth;
    if (m_depth->currentIndex() >= 0)
        depth = m_depth->currentData().toInt();
    if (const std::optional<PeerRefusal> refusal =
            CheckPeerSummary(SelectedMode(), m_interval->text().toStdString(), depth, m_settings)) {
        ShowPeerRefusal(*this, *refusal);
        return;
    }
    QDialog::accept();
}
