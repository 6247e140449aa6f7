#include "ui/settings/SettingsEndpoints.h"

#include "core/Configuration.h"
#include "ui/settings/SettingsControlId.h"
#include "ui/settings/UpDownControl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

CSettingsEndpoints::CSettingsEndpoints(QWidget* parent) : CSettingsPage("Endpoints", parent) {
    setObjectName("SettingsEndpoints");
    auto* layout = new QGridLayout(this);
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    const auto rows = Model::Counts();
    int line = 0;
    for (const Model::Count count : Model::RowOrder()) {
        const Model::CountRow& row = rows[count];
        auto* edit = WithControlId(new QLineEdit(this), row.control);
        edit->setValidator(digits);
        edit->setMaxLength(10);
        edit->setAlignment(Qt::AlignRight);
        auto* spin = WithControlId(new CUpDownControl(this, row.low, row.high), row.spinControl);
        spin->SetBuddy(edit);
        layout->addWidget(new QLabel(row.label, this), line, 0);
        layout->addWidget(edit, line, 1);
        layout->addWidget(spin, line, 2);
        m_counts[count] = edit;
        m_spins[count] = spin;
        ++line;
    }
    layout->addWidget(new QLabel("Sort Top Talkers", this), line, 0);
    m_sort = WithControlId(new QComboBox(this), Model::kSortControl);
    for (const char* item : Model::SortItems())
        m_sort->addItem(item);
    layout->addWidget(m_sort, line, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(line + 1, 1);
}

void CSettingsEndpoints::Load() {
    const Model::Fields fields = Model::Load(Configuration);
    for (size_t i = 0; i < m_counts.size(); ++i) {
        m_counts[i]->setText(QString::fromStdString(fields.counts[i]));
        m_spins[i]->SetPositionQuietly(m_counts[i]->text());
    }
    m_sort->setCurrentIndex(fields.sort);
}

CSettingsEndpointsModel::Fields CSettingsEndpoints::Fields() const {
    Model::Fields fields;
    for (size_t i = 0; i < m_counts.size(); ++i)
        fields.counts[i] = m_counts[i]->text().toStdString();
    fields.sort = m_sort->currentIndex();
    return fields;
}

std::optional<SettingsRefusal> CSettingsEndpoints::Check() const {
    return Model::Check(Fields());
}

void CSettingsEndpoints::Store() {
    Model::Store(Fields(), Configuration);
}
