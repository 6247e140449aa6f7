// The "Database" page offscreen against the real MariaDB server of the database tests: OK
// with the switch on connects once (or reports the failure and switches the database off),
// "Nuke" asks and then empties the analysis tables in one transaction (all of them or, when
// one statement fails, none), and does nothing while the database is off or unconnected. The
// password stays masked on the page, protected in the options file and out of the log.
#include "ui/settings/SettingsDatabasePage.h"

#include "core/Configuration.h"
#include "core/SecretProtection.h"
#include "peerxml/database/MySQLDatabase.h"
#include "shell/AppGlobals.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/peerxml/database/TestDatabase.h"
#include "tests/ui/mainview/QtTestApp.h"
#include "ui/settings/SettingsSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <sys/wait.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Page = CSettingsDatabasePageModel;

// The analysis tables the schema holds, children after their parents.
constexpr const char* kTables[] = {"call_summary", "call_details", "rtcp_summary"};

class DatabasePageTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        SetSecretKeyFile((dir / "secret.key").string());
        {
            auto lock = g_Database.Lock();
            g_Database.Close();
        }
        g_DatabaseConnectPending.store(true);
    }
    void TearDown() override {
        sheet.reset();
        {
            auto lock = g_Database.Lock();
            g_Database.Close();
        }
        g_DatabaseConnectPending.store(true);
        SetSecretKeyFile(std::string());
        Configuration.SetDefaults();
    }

    CSettingsDatabasePage* Open(CVantoraDoc* document = nullptr) {
        sheet = std::make_unique<CSettingsSheet>(nullptr, document);
        sheet->resize(640, 480);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        CSettingsPage* page = sheet->Page("Database");
        sheet->Tabs()->setCurrentWidget(page);
        QApplication::processEvents();
        return dynamic_cast<CSettingsDatabasePage*>(page);
    }
    void TypeAccount(CSettingsDatabasePage& page, const CDatabaseAccount& account) {
        page.Box(Page::kServer)->setText(QString::fromStdString(account.server));
        page.Box(Page::kUser)->setText(QString::fromStdString(account.user));
        page.Box(Page::kPassword)->setText(QString::fromStdString(account.password));
    }
    void Nuke(CSettingsDatabasePage& page) { QTest::mouseClick(page.Nuke(), Qt::LeftButton); }
    // One row in each table the schema holds, through the test's own account.
    static void FillTables() {
        testdb::Query(
            "INSERT INTO call_summary (Protocol, CallType, Duration, ResultCode, "
            "ResultText, SrcAddress, SrcPort, SrcID, DstAddress, DstPort, DstID, CallID, "
            "ConferenceID, ReportedBy, CallTerminator) VALUES (1, 1, 5, 200, 'OK', "
            "'127.0.0.1', 5060, 'a', '127.0.0.2', 5060, 'b', 'reset-test', '', 'test', 1)");
        testdb::Query(
            "INSERT INTO call_details (CallSummaryIndex, SrcMACAddr, SrcName, SrcDesc, "
            "DstMACAddr, DstName, DstDesc, ExactDuration, EndToEndTime, "
            "InitialResponseTime, TimeToConnect, RingDuration, TeardownTime, "
            "AvgTransactionTime, AvgNetworkLatency, TotalBandwidth, MediaBandwidth, "
            "TotalPackets, MediaPackets, LostPackets) SELECT MAX(CallSummaryIndex), '', "
            "'', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM call_summary");
        testdb::Query("INSERT INTO rtcp_summary (CallSummaryIndex, Address, Port, MACAddress) "
                      "SELECT MAX(CallSummaryIndex), '127.0.0.1', 5004, '' FROM call_summary");
    }
    static int64_t Rows() {
        int64_t rows = 0;
        for (const char* table : kTables)
            rows += testdb::Count(table);
        return rows;
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_TRACE};
    testkit::TempDir dir;
    std::unique_ptr<CSettingsSheet> sheet;
};

TEST_F(DatabasePageTest, WithoutAServerOkReportsTheErrorAndSavesTheDatabaseOff) {
    const std::string password = "never-in-clear-7Qx";
    CSettingsDatabasePage* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Enable()->isChecked());
    EXPECT_EQ(page->Box(Page::kPort)->text(), "3306");
    TypeAccount(*page, {(dir / "no-server.sock").string(), 3306, "vantora", password});
    EXPECT_EQ(page->Box(Page::kPassword)->echoMode(), QLineEdit::Password);
    EXPECT_NE(page->Box(Page::kPassword)->displayText().toStdString(), password);
    testkit::SaveScreenshot(*sheet, testkit::IsXcbRun() ? "SettingsDatabasePage-xcb"
                                                        : "SettingsDatabasePage");

    // Cancel connects nothing and stores nothing.
    page->Enable()->setChecked(true);
    sheet->reject();
    EXPECT_FALSE(Configuration.GetDatabaseEnabled());
    EXPECT_EQ(Configuration.GetDatabaseUser(), "");
    EXPECT_TRUE(prompter->Requests().empty());
    page = Open();
    EXPECT_FALSE(page->Enable()->isChecked());
    TypeAccount(*page, {(dir / "no-server.sock").string(), 3306, "vantora", password});

    // Ticked but not yet stored: Nuke finds the database off and asks nothing.
    page->Enable()->setChecked(true);
    Nuke(*page);
    EXPECT_EQ(log.Count("Database Not Cleared, Not Enabled"), 1);
    EXPECT_TRUE(prompter->Requests().empty());

    sheet->accept();
    EXPECT_EQ(sheet->result(), QDialog::Accepted) << "the page never refuses a failed connection";
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "Error connecting to the Brightwell database.");
    EXPECT_EQ(prompter->Requests()[0].caption, "Vantora");
    EXPECT_EQ(prompter->Requests()[0].icon, PromptIcon::Warning);
    EXPECT_FALSE(Configuration.GetDatabaseEnabled());
    EXPECT_TRUE(page->Enable()->isChecked()) << "the box keeps its tick until loaded again";
    EXPECT_TRUE(g_DatabaseConnectPending.load());

    Configuration.ClearLoadProblem();
    ASSERT_NE(Configuration.Save(), 0);
    const std::string saved = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_NE(saved.find("Database Enabled=FALSE"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Database Password=vsec1:"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(password), std::string::npos) << "the password is stored protected";
    EXPECT_EQ(log.Occurrences(password), 0) << "the password is never logged";

    // Switched on with no connection open: a message, nothing asked, nothing cleared.
    Configuration.SetDatabaseEnabled(true);
    Nuke(*page);
    EXPECT_EQ(log.Count("Database Not Cleared, Not Connected"), 1);
    ASSERT_EQ(prompter->Requests().size(), 2u);
    EXPECT_EQ(prompter->Requests()[1].text, "The database is not connected: nothing was cleared.");
    EXPECT_EQ(log.Count("Are you sure you want to reset the database ?"), 0);
}

TEST_F(DatabasePageTest, OkConnectsOnceAndNukeEmptiesTheTablesAfterYes) {
    const std::string why = testdb::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    const CDatabaseAccount account = testdb::Account();
    testdb::ClearTables();
    // Switched off at the start, the document has no database thread.
    CVantoraDoc document;
    document.OnNewDocument();
    ASSERT_FALSE(document.IsDatabaseThreadRunning());
    CSettingsDatabasePage* page = Open(&document);
    ASSERT_NE(page, nullptr);
    TypeAccount(*page, account);
    page->Enable()->setChecked(true);
    sheet->accept();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter->Requests().empty());
    EXPECT_TRUE(document.IsDatabaseThreadRunning()) << "calls are stored from now on";
    EXPECT_TRUE(Configuration.GetDatabaseEnabled());
    EXPECT_EQ(Configuration.GetDatabaseServer(), account.server);
    EXPECT_FALSE(g_DatabaseConnectPending.load());
    const auto connection = [] {
        auto lock = g_Database.Lock();
        return g_Database.GetConnection();
    };
    st_mysql* const made = connection();
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(log.Occurrences(account.password), 0);

    // Unticked and ticked again: the connection made stays the one.
    for (const bool enabled : {false, true}) {
        page = Open();
        page->Enable()->setChecked(enabled);
        sheet->accept();
        EXPECT_EQ(Configuration.GetDatabaseEnabled(), enabled);
    }
    EXPECT_EQ(connection(), made);

    FillTables();
    ASSERT_EQ(Rows(), 3);
    page = Open();
    const char* question = "Are you sure you want to reset the database ?\nAll data will be lost !";
    prompter->Script({PromptAnswer::No});
    Nuke(*page);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, question);
    EXPECT_EQ(prompter->Requests()[0].caption, "Please Confirm");
    EXPECT_EQ(prompter->Requests()[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompter->Requests()[0].icon, PromptIcon::Question);
    EXPECT_EQ(log.Count("Database not cleared"), 1);
    EXPECT_EQ(Rows(), 3);

    prompter->Script({PromptAnswer::Yes});
    Nuke(*page);
    EXPECT_EQ(log.Count("Database cleared by user"), 1);
    EXPECT_EQ(log.Count("Error Clearing Database"), 0);
    EXPECT_EQ(log.Count("Are you sure you want to reset the database ?"), 2);
    EXPECT_EQ(Rows(), 0);
    // The writers' connection goes on working after the reset.
    FillTables();
    EXPECT_EQ(Rows(), 3);
    testdb::ClearTables();
    sheet.reset();
    document.StopDatabaseThread();
}

TEST_F(DatabasePageTest, AResetThatFailsOnOneTableDeletesNothing) {
    const std::string why = testdb::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    const CDatabaseAccount account = testdb::Account();
    const std::string client = testkit::FindInstalledProgram("mariadb");
    if (client.empty())
        GTEST_SKIP() << "the MariaDB client is not installed (Debian package mariadb-client)";
    // The server's administrator makes deleting calls fail; the children could still go.
    auto administer = [&](const std::string& sql) {
        testkit::ChildProcess administrator;
        EXPECT_TRUE(administrator.Start(
            client,
            {"--no-defaults", "--socket=" + account.server, "-u", "root", "peer", "-e", sql},
            dir.Path(), dir / "client.out"));
        const std::optional<int> status = administrator.Wait(60s);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << testkit::ReadFile(dir / "client.out");
    };
    testdb::ClearTables();
    FillTables();
    administer("CREATE TRIGGER keep_calls BEFORE DELETE ON call_summary FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'calls are kept'");
    Configuration.SetDatabaseServer(account.server);
    Configuration.SetDatabaseUser(account.user);
    Configuration.SetDatabasePassword(account.password);
    Configuration.SetDatabaseEnabled(true);
    CSettingsDatabasePage* page = Open();
    sheet->accept();
    ASSERT_FALSE(g_DatabaseConnectPending.load());

    page = Open();
    prompter->Script({PromptAnswer::Yes});
    Nuke(*page);
    administer("DROP TRIGGER keep_calls");
    EXPECT_EQ(log.Count("Error Clearing Database"), 1);
    EXPECT_EQ(log.Count("Database cleared by user"), 0);
    EXPECT_EQ(log.Occurrences("delete from call_summary;"), 1) << "the failing statement is logged";
    EXPECT_EQ(Rows(), 3) << "the other tables were not cleared either";
    testdb::ClearTables();
}

TEST(DatabasePageScreenshotsTest, ThePageAlsoShowsOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("DatabasePageTest.WithoutAServer*", 120s);
}

// The account typed into the page reaches the program: saved with the password protected under
// the key in the user's configuration folder, it lets the next start connect.
TEST_F(DatabasePageTest, TheProgramConnectsWithTheAccountThePageSaved) {
    const std::string why = testdb::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    const CDatabaseAccount account = testdb::Account();
    const fs::path config = dir / "config";
    SetSecretKeyFile((config / "vantora" / "secret.key").string());
    CSettingsDatabasePage* page = Open();
    ASSERT_NE(page, nullptr);
    TypeAccount(*page, account);
    page->Enable()->setChecked(true);
    sheet->accept();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    Configuration.SetLogLevel(2);
    Configuration.ClearLoadProblem();
    ASSERT_NE(Configuration.Save(), 0);
    const std::string saved = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_EQ(saved.find(account.password), std::string::npos) << saved;
    EXPECT_NE(saved.find("Database Enabled=TRUE"), std::string::npos) << saved;

    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {"-q"}, dir.Path(), dir / "program.out",
                              {"XDG_CONFIG_HOME=" + config.string()}));
    std::string said;
    EXPECT_TRUE(
        testkit::WaitForText(dir / "program.out", "vantora: started as instance", 60s, &said))
        << said;
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    const std::string log = testkit::ReadFile(dir / "Vantora.log");
    EXPECT_NE(log.find("Connected to MySQL database 'peer'"), std::string::npos) << log;
    EXPECT_NE(log.find("DBThread: Starting."), std::string::npos) << log;
    EXPECT_EQ(log.find(account.password), std::string::npos) << "the password was logged";
}

} // namespace
