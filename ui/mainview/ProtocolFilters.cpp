#include "ui/mainview/ProtocolFilters.h"

#include "core/Configuration.h"
#include "ui/model/ProtocolFilterBoxes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// The boxes stand in four groups: IP to ICMP, RAS to H.245, SIP, RTP and RTCP; the number
// of boxes in each.
constexpr int kGroupSizes[] = {4, 4, 1, 2};

} // namespace

CProtocolFilters::CProtocolFilters(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Protocol Display Filters"));
    setObjectName(QStringLiteral("ProtocolFilters"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const std::vector<bool> checks = ProtocolFilterChecks(Configuration.GetPacketFilters());
    const auto boxes = ProtocolFilterBoxes();
    size_t next = 0;
    for (const int size : kGroupSizes) {
        auto* group = new QGroupBox(this);
        auto* groupLayout = new QVBoxLayout(group);
        for (int i = 0; i < size && next < boxes.size(); ++i, ++next) {
            auto* box = new QCheckBox(QString::fromUtf8(boxes[next].caption), group);
            box->setObjectName(QString::number(boxes[next].controlId));
            box->setChecked(checks[next]);
            groupLayout->addWidget(box);
            m_boxes.push_back(box);
        }
        layout->addWidget(group);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QCheckBox* CProtocolFilters::Box(int controlId) const {
    const auto boxes = ProtocolFilterBoxes();
    for (size_t i = 0; i < boxes.size() && i < m_boxes.size(); ++i) {
        if (boxes[i].controlId == controlId)
            return m_boxes[i];
    }
    return nullptr;
}

void CProtocolFilters::accept() {
    std::vector<bool> checks;
    for (const QCheckBox* box : m_boxes)
        checks.push_back(box->isChecked());
    StoreProtocolFilters(checks);
    QDialog::accept();
}
