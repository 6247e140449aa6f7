#include "ui/model/SettingsDatabasePageModel.h"

#include "core/Configuration.h"
#include "platform/StrFormat.h"
#include "ui/model/SettingsNumberText.h"

namespace {

using DatabasePage = CSettingsDatabasePageModel;
constexpr const char* kDatabaseCaption = "Database Tab Validation Error";

constexpr std::array<DatabasePage::BoxRow, 4> kDatabaseBoxes{{
    {DatabasePage::kServer, "Server:", 255, false},
    {DatabasePage::kPort, "Port:", 5, false},
    {DatabasePage::kUser, "User:", 80, false},
    {DatabasePage::kPassword, "Password:", 255, true},
}};

} // namespace

std::span<const DatabasePage::BoxRow> CSettingsDatabasePageModel::Boxes() {
    return kDatabaseBoxes;
}

DatabasePage::Fields CSettingsDatabasePageModel::Load(const CConfiguration& options) {
    Fields fields;
    fields.enabled = options.GetDatabaseEnabled();
    fields.server = options.GetDatabaseServer();
    fields.port = StrFormat("%d", options.GetDatabasePort());
    fields.user = options.GetDatabaseUser();
    fields.password = options.GetDatabasePassword();
    return fields;
}

std::optional<SettingsRefusal> CSettingsDatabasePageModel::Check(const Fields& fields) {
    if (fields.server.empty())
        return SettingsRefusal{kServer, kDatabaseCaption,
                               "The database server may not be skipped."};
    if (fields.port.empty())
        return SettingsRefusal{kPort, kDatabaseCaption, "The database port may not be skipped."};
    const int port = ReadSettingsNumber(fields.port);
    if (fields.port.size() > 5 || port < 1 || port > kHighestPort)
        return SettingsRefusal{
            kPort, kDatabaseCaption,
            StrFormat("The database port must be between 1 and %d.", kHighestPort)};
    return std::nullopt;
}

void CSettingsDatabasePageModel::Store(const Fields& fields, CConfiguration& options) {
    options.SetDatabaseEnabled(fields.enabled);
    options.SetDatabaseServer(fields.server);
    options.SetDatabasePort(ReadSettingsNumber(fields.port));
    options.SetDatabaseUser(fields.user);
    if (fields.password != options.GetDatabasePassword())
        options.SetDatabasePassword(fields.password);
}
