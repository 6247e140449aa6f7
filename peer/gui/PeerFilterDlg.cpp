#include "peer/gui/PeerFilterDlg.h"

#include "peer/PeerFilter.h"
#include "peer/gui/PeerRefusalBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFilterTypeBoxes[4] = {IDC_TYPE_VANTORA, IDC_TYPE_PARDEX, IDC_TYPE_QUORIN,
                                     IDC_TYPE_THIRD_PARTY};

} // namespace

CPeerFilterDlg::CPeerFilterDlg(QWidget* parent, CPeerFilter& filter)
    : QDialog(parent), m_filter(filter) {
    setObjectName("PeerFilterDlg");
    setWindowTitle("Peer Filters");
    auto* layout = new QVBoxLayout(this);
    const auto addBox = [this](int id, const char* caption, QWidget* owner, QLayout* into) {
        auto* box = new QCheckBox(caption, owner);
        box->setObjectName(QString::number(id));
        into->addWidget(box);
        m_boxes[id] = box;
        connect(box, &QCheckBox::clicked, this, [this] { OnFilterCheck(); });
    };
    addBox(IDC_NO_FILTER, "No Filter", this, layout);
    addBox(IDC_LIKE_TYPES_ONLY, "Like Types Only", this, layout);
    auto* group = new QGroupBox("By Application Type...", this);
    auto* types = new QVBoxLayout(group);
    addBox(IDC_TYPE_VANTORA, "Vantora", group, types);
    addBox(IDC_TYPE_PARDEX, "Pardex", group, types);
    addBox(IDC_TYPE_QUORIN, "Quorin", group, types);
    addBox(IDC_TYPE_THIRD_PARTY, "Third Party Application", group, types);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Show(PeerFilterBoxes::FromFlags(m_filter.GetFlags()));
}

PeerFilterBoxes CPeerFilterDlg::Read() const {
    PeerFilterBoxes boxes;
    boxes.noFilter = m_boxes.at(IDC_NO_FILTER)->isChecked();
    boxes.likeTypesOnly = m_boxes.at(IDC_LIKE_TYPES_ONLY)->isChecked();
    for (size_t i = 0; i < boxes.types.size(); ++i)
        boxes.types[i] = m_boxes.at(kFilterTypeBoxes[i])->isChecked();
    return boxes;
}

void CPeerFilterDlg::Show(const PeerFilterBoxes& boxes) {
    m_boxes.at(IDC_NO_FILTER)->setChecked(boxes.noFilter);
    m_boxes.at(IDC_NO_FILTER)->setEnabled(boxes.noFilterEnabled);
    m_boxes.at(IDC_LIKE_TYPES_ONLY)->setChecked(boxes.likeTypesOnly);
    m_boxes.at(IDC_LIKE_TYPES_ONLY)->setEnabled(boxes.likeTypesEnabled);
    for (size_t i = 0; i < boxes.types.size(); ++i) {
        m_boxes.at(kFilterTypeBoxes[i])->setChecked(boxes.types[i]);
        m_boxes.at(kFilterTypeBoxes[i])->setEnabled(boxes.typesEnabled);
    }
}

void CPeerFilterDlg::OnFilterCheck() {
    PeerFilterBoxes boxes = Read();
    boxes.ApplyRules();
    Show(boxes);
}

void CPeerFilterDlg::accept() {
    PeerFilterBoxes boxes = Read();
    int flags = 0;
    const std::optional<PeerRefusal> refusal = boxes.ToFlags(flags);
    // The view's flags are written at once, also when the choice is refused (they are 0 then).
    m_filter.SetFlags(flags);
    if (refusal) {
        Show(boxes);
        ShowPeerRefusal(*this, *refusal);
        return;
    }
    QDialog::accept();
}
