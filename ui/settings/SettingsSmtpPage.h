#pragma once

#include "ui/model/SettingsSmtpPageModel.h"
#include "ui/settings/SettingsPage.h"

class QLineEdit;
class QPlainTextEdit;

// "SMTP": the mail server, the sender's address and password, and the recipients, over
// CSettingsSmtpPageModel. The password box shows masking characters only.
class CSettingsSmtpPage : public CSettingsPage {
public:
    explicit CSettingsSmtpPage(QWidget* parent = nullptr);

    std::optional<SettingsRefusal> Check() const override { return std::nullopt; }
    void Store() override;

    SmtpPageFields Fields() const;

protected:
    void Load() override;

private:
    QLineEdit* m_server = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QPlainTextEdit* m_recipients = nullptr;
    SmtpPageFields m_loaded;
};
