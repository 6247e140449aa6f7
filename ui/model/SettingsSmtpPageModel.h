#pragma once

#include <string>

class CConfiguration;

// The mail options of the "SMTP" page as its four boxes hold them.
struct SmtpPageFields {
    std::string server;
    std::string account;
    std::string password; // in clear in memory only; the page's box masks it
    std::string recipients;
    bool operator==(const SmtpPageFields&) const = default;
};

// The "SMTP" page without its controls: the four texts are loaded and stored as they stand,
// without checks (a line break in the recipients becomes a blank, as the options file holds
// one line a value). The password is handed to the options' protected setter, and only when the
// operator changed it: a stored password the options could not read back stays in the file.
class CSettingsSmtpPageModel {
public:
    enum Control : int {
        kServer = 1175,
        kAccount = 1176,
        kPassword = 1177,
        kRecipients = 1178,
    };

    static SmtpPageFields Load(const CConfiguration& options);
    static void Store(const SmtpPageFields& fields, const SmtpPageFields& loaded,
                      CConfiguration& options);
};
