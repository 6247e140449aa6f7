#include "ui/model/SettingsSmtpPageModel.h"

#include "core/Configuration.h"

#include <algorithm>

SmtpPageFields CSettingsSmtpPageModel::Load(const CConfiguration& options) {
    return {options.GetSMTPServer(), options.GetSMTPAccount(), options.GetSMTPPassword(),
            options.GetSMTPRecipients()};
}

void CSettingsSmtpPageModel::Store(const SmtpPageFields& fields, const SmtpPageFields& loaded,
                                   CConfiguration& options) {
    options.SetSMTPServer(fields.server);
    options.SetSMTPAccount(fields.account);
    if (fields.password != loaded.password)
        options.SetSMTPPassword(fields.password);
    // The options file keeps a value on one line: a line break typed or pasted between
    // recipients is kept as a blank.
    std::string recipients = fields.recipients;
    std::replace_if(
        recipients.begin(), recipients.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    options.SetSMTPRecipients(recipients);
}
