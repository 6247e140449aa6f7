#include "ui/mainview/TextEntry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CTextEntry::CTextEntry(QWidget* parent, const QString& caption)
    : QDialog(parent), m_field(new QLineEdit(this)) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Search") : caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Search For:"), this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addWidget(m_field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::string CTextEntry::GetText() const {
    return m_field->text().toStdString();
}
