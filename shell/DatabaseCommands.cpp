#include "shell/DatabaseCommands.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "peerxml/database/AnalysisTables.h"
#include "peerxml/database/MySQLDatabase.h"
#include "platform/UserPrompt.h"
#include "shell/AppGlobals.h"

namespace {

constexpr const char* kResetQuestion =
    "Are you sure you want to reset the database ?\nAll data will be lost !";

} // namespace

bool ConnectDatabaseWithOptions() {
    bool connected = false;
    {
        auto lock = g_Database.Lock();
        g_Database.SetAccount({Configuration.GetDatabaseServer(), Configuration.GetDatabasePort(),
                               Configuration.GetDatabaseUser(),
                               Configuration.GetDatabasePassword()});
        connected = g_Database.Connect("peer");
    }
    if (connected)
        g_DatabaseConnectPending.store(false);
    return connected;
}

bool ConnectEnabledDatabase() {
    if (!Configuration.GetDatabaseEnabled() || !g_DatabaseConnectPending.load())
        return true;
    if (ConnectDatabaseWithOptions())
        return true;
    UserPrompt::MessageBox("Error connecting to the Brightwell database.", "Vantora",
                           PromptButtons::Ok, PromptIcon::Warning);
    Configuration.SetDatabaseEnabled(false);
    return false;
}

void ResetDatabase() {
    // The stored switch counts, not a box ticked on a page that is still open.
    if (!Configuration.GetDatabaseEnabled()) {
        LogWarning("Database Not Cleared, Not Enabled");
        return;
    }
    // The statements need an open connection: none was made, or the server dropped it.
    bool connected = false;
    {
        auto lock = g_Database.Lock();
        connected = g_Database.IsConnected();
    }
    if (!connected) {
        LogWarning("Database Not Cleared, Not Connected");
        UserPrompt::MessageBox("The database is not connected: nothing was cleared.", "Vantora",
                               PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    LogOverride("%s", kResetQuestion);
    if (UserPrompt::MessageBox(kResetQuestion, "Please Confirm", PromptButtons::YesNo,
                               PromptIcon::Question) != PromptAnswer::Yes) {
        LogOverride("Database not cleared");
        return;
    }
    bool cleared = false;
    {
        // The database thread and the call writers wait while the tables are emptied.
        auto lock = g_Database.Lock();
        cleared = ClearAnalysisTables(g_Database);
    }
    if (cleared)
        LogOverride("Database cleared by user");
    else
        LogError("Error Clearing Database");
}
