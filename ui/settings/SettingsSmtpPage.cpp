#include "ui/settings/SettingsSmtpPage.h"

#include "core/Configuration.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using SmtpModel = CSettingsSmtpPageModel;

template <typename T>
T* WithId(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CSettingsSmtpPage::CSettingsSmtpPage(QWidget* parent) : CSettingsPage("SMTP", parent) {
    setObjectName("SettingsSmtpPage");
    auto* layout = new QGridLayout(this);
    m_server = WithId(new QLineEdit(this), SmtpModel::kServer);
    m_account = WithId(new QLineEdit(this), SmtpModel::kAccount);
    m_password = WithId(new QLineEdit(this), SmtpModel::kPassword);
    m_password->setEchoMode(QLineEdit::Password);
    m_recipients = WithId(new QPlainTextEdit(this), SmtpModel::kRecipients);
    // Each text is kept with at most 4,095 characters in the options file.
    for (QLineEdit* edit : {m_server, m_account, m_password})
        edit->setMaxLength(4095);
    layout->addWidget(new QLabel("SMTP Server:", this), 0, 0);
    layout->addWidget(m_server, 0, 1);
    layout->addWidget(new QLabel("Host E-mail address:", this), 1, 0);
    layout->addWidget(m_account, 1, 1);
    layout->addWidget(new QLabel("Password:", this), 2, 0);
    layout->addWidget(m_password, 2, 1);
    auto* recipients = new QLabel("Recipients:\n(seperate by commas)", this);
    recipients->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(recipients, 3, 0);
    layout->addWidget(m_recipients, 3, 1);
    layout->setRowStretch(3, 1);
}

void CSettingsSmtpPage::Load() {
    m_loaded = SmtpModel::Load(Configuration);
    m_server->setText(QString::fromStdString(m_loaded.server));
    m_account->setText(QString::fromStdString(m_loaded.account));
    m_password->setText(QString::fromStdString(m_loaded.password));
    m_recipients->setPlainText(QString::fromStdString(m_loaded.recipients));
}

SmtpPageFields CSettingsSmtpPage::Fields() const {
    return {m_server->text().toStdString(), m_account->text().toStdString(),
            m_password->text().toStdString(), m_recipients->toPlainText().toStdString()};
}

void CSettingsSmtpPage::Store() {
    SmtpModel::Store(Fields(), m_loaded, Configuration);
    m_loaded = SmtpModel::Load(Configuration);
}
