#pragma once

#include "ui/model/SettingsRefusal.h"

#include <array>
#include <optional>
#include <span>
#include <string>

class CConfiguration;

// The "Database" page without its controls: the switch that writes results to the database,
// and the account it connects with (server, port, user, password). The password is held in
// memory only as the page's masked box holds it; the options keep it protected in the file.
class CSettingsDatabasePageModel {
public:
    enum Control : int {
        kEnable = 1007,
        kNuke = 1247,
        kServer = 1250,
        kPort = 1251,
        kUser = 1252,
        kPassword = 1253,
    };
    static constexpr int kHighestPort = 65535;

    struct Fields {
        bool enabled = false;
        std::string server;
        std::string port;
        std::string user;
        std::string password;
        bool operator==(const Fields&) const = default;
    };

    struct BoxRow {
        int control;
        const char* label;
        size_t maxLength;
        bool masked;
    };
    // Server, port, user, password: the order of the boxes and of the checks.
    static std::span<const BoxRow> Boxes();

    static Fields Load(const CConfiguration& options);
    static std::optional<SettingsRefusal> Check(const Fields& fields);
    // A password the operator left as it was is not set again: a stored one the key could not
    // open stays in the file as it is.
    static void Store(const Fields& fields, CConfiguration& options);
};
