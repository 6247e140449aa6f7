// "Recording Settings" and the "SMTP" page without their controls: what each shows for the
// options, the recording file's extension following its format, the refusals in the dialog's
// order, and what OK stores (nothing at all after a refusal).
#include "ui/model/RecordingDialogModel.h"
#include "ui/model/SettingsSmtpPageModel.h"

#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/SecretProtection.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using RecordingModel = CRecordingDialogModel;

class RecordingDialogModelTest : public testing::Test {
protected:
    void SetUp() override { options.Load(std::string(), 1, dir.Path().string()); }
    testkit::TempDir dir;
    CConfiguration options;
};

TEST_F(RecordingDialogModelTest, ShowsTheOptionsWithABareNameInTheRecordingFolder) {
    options.SetAutoReplay(true);
    const RecordingDialogView view = RecordingModel::Load(options, CAPTURE_MODE_RECORD);
    EXPECT_EQ(view.fields,
              (RecordingDialogFields{options.GetDumpFilesFolder() + "VantoraRecording.Vora", true,
                                     "0", "1", "512", false}))
        << "the reload box starts cleared whatever Auto Replay holds";
    EXPECT_EQ(options.GetDumpFilesFolder(), (dir / "Dump Files").string() + "/");
    EXPECT_TRUE(view.noteShown);
    EXPECT_TRUE(view.reloadShown);

    options.SetRecordingFilename("/var/tmp/site.pcap");
    options.SetRecordingFileVantoraMode(false);
    options.SetRecordingMaximumFileCount(4);
    const RecordingDialogView other = RecordingModel::Load(options, CAPTURE_MODE_RECORD);
    EXPECT_EQ(other.fields.fileName, "/var/tmp/site.pcap");
    EXPECT_FALSE(other.fields.vantoraFormat);
    EXPECT_FALSE(other.reloadShown) << "more than one file";
    const RecordingDialogView analyzing =
        RecordingModel::Load(options, CAPTURE_MODE_ANALYZE_AND_RECORD);
    EXPECT_FALSE(analyzing.noteShown);
    EXPECT_FALSE(analyzing.reloadShown);

    struct Case {
        int mode;
        const char* count;
        bool shown;
    } reload[] = {{CAPTURE_MODE_RECORD, "1", true},
                  {CAPTURE_MODE_RECORD, "12", false},
                  {CAPTURE_MODE_RECORD, "01", false},
                  {CAPTURE_MODE_RECORD, "", false},
                  {CAPTURE_MODE_ANALYZE_AND_RECORD, "1", false}};
    for (const Case& c : reload)
        EXPECT_EQ(RecordingModel::ShowsReload(c.mode, c.count), c.shown) << c.mode << c.count;
}

TEST_F(RecordingDialogModelTest, TheFormatSwapsTheExtension) {
    struct Case {
        const char* name;
        bool vantora;
        const char* result;
    } cases[] = {
        {"/d/rec.Vora", false, "/d/rec.pcap"}, {"/d/rec.pcap", true, "/d/rec.Vora"},
        {"/d/rec.vora", false, "/d/rec.vora"}, {"/d/rec.cap", true, "/d/rec.cap"},
        {"/d/rec", false, "/d/rec"},           {"a.Vora.Vora", false, "a.pcap.pcap"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingModel::NameForFormat(c.name, c.vantora), c.result) << c.name;
}

TEST_F(RecordingDialogModelTest, RefusesTheFirstEmptyBoxAndStoresNothingThen) {
    const RecordingDialogFields good{"/d/rec.Vora", true, "10", "1", "512", false};
    struct Case {
        const char* name;
        RecordingDialogFields fields;
        std::optional<SettingsRefusal> refusal;
    } cases[] = {
        {"all there", good, std::nullopt},
        {"no name, no size",
         {"", true, "", "1", "512", false},
         SettingsRefusal{1147, "Filename Error", "The filename field may not be skipped."}},
        {"no size",
         {"/d/rec.Vora", true, "", "", "512", false},
         SettingsRefusal{1151, "File Size Error", "The File Size Limit Field May Not Be Skipped."}},
        {"no count",
         {"/d/rec.Vora", true, "0", "", "", false},
         SettingsRefusal{1152, "File Count Error", "The File Count Field May Not Be Skipped."}},
        {"no buffer",
         {"/d/rec.Vora", true, "0", "3", "", false},
         SettingsRefusal{1164, "File Buffer Size", "The Buffer Size Field May Not Be Skipped."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingModel::Check(c.fields), c.refusal) << c.name;

    const std::string existing = (dir / "old.Vora").string();
    EXPECT_EQ(RecordingModel::OverwriteQuestion(existing), "");
    std::ofstream(existing) << "recorded";
    EXPECT_EQ(RecordingModel::OverwriteQuestion(existing),
              existing + " already exists:\nDo you want to overwrite it?");
}

TEST_F(RecordingDialogModelTest, StoresEveryOptionAndAutoReplayOnlyForOneFile) {
    struct Case {
        const char* name;
        RecordingDialogFields fields;
        int size, count, buffer;
        bool autoReplay;
    } cases[] = {
        {"one file, reload ticked", {"/d/one.pcap", false, "25", "1", "64", true}, 25, 1, 64, true},
        {"one file, reload cleared",
         {"/d/one.pcap", false, "0", "1", "512", false},
         0,
         1,
         512,
         false},
        // With several files the reload box is not read: the option keeps its value.
        {"several files",
         {"/d/many.Vora", true, "999999999", "12", "8", true},
         999999999,
         12,
         8,
         false},
    };
    for (const Case& c : cases) {
        RecordingModel::Store(c.fields, options);
        EXPECT_EQ(options.GetRecordingFilename(), c.fields.fileName) << c.name;
        EXPECT_EQ(options.GetRecordingFileVantoraMode(), c.fields.vantoraFormat) << c.name;
        EXPECT_EQ(options.GetRecordingMaximumFileSize(), c.size) << c.name;
        EXPECT_EQ(options.GetRecordingMaximumFileCount(), c.count) << c.name;
        EXPECT_EQ(options.GetRecordingBufferSize(), c.buffer) << c.name;
        EXPECT_EQ(options.GetAutoReplay(), c.autoReplay) << c.name;
    }
}

TEST(SettingsSmtpPageModelTest, StoresTheTextsAsTypedAndThePasswordOnlyWhenChanged) {
    testkit::TempDir dir;
    CConfiguration options;
    options.Load(std::string(), 1, dir.Path().string());
    EXPECT_EQ(CSettingsSmtpPageModel::Load(options), SmtpPageFields{});
    options.SetSMTPServer("mail.example.org");
    options.SetSMTPAccount("probe@example.org");
    options.SetSMTPPassword("s3cret");
    const SmtpPageFields loaded = CSettingsSmtpPageModel::Load(options);
    EXPECT_EQ(loaded, (SmtpPageFields{"mail.example.org", "probe@example.org", "s3cret", ""}));

    SmtpPageFields typed = loaded;
    typed.recipients = " a@example.org,b@example.org ,\r\nc@example.org";
    typed.server.clear();
    CSettingsSmtpPageModel::Store(typed, loaded, options);
    EXPECT_EQ(options.GetSMTPServer(), "");
    EXPECT_EQ(options.GetSMTPRecipients(), " a@example.org,b@example.org ,  c@example.org")
        << "one line in the options file";
    EXPECT_EQ(options.GetSMTPPassword(), "s3cret");
    typed.password = "n3w";
    CSettingsSmtpPageModel::Store(typed, loaded, options);
    EXPECT_EQ(options.GetSMTPPassword(), "n3w");
}

TEST(SettingsSmtpPageModelTest, APasswordThatCannotBeReadBackSurvivesAnUntouchedPage) {
    testkit::TempDir dir;
    SetSecretKeyFile((dir / "secret.key").string());
    // Sealed under a key this machine does not have.
    const std::string sealed = "vsec1:c2VhbGVkIHVuZGVyIGFub3RoZXIga2V5IGVudGlyZWx5IGhlcmU=";
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nSMTP Server=mail.example.org\n"
                                       << "SMTP Password=" << sealed << "\n";
    CConfiguration options;
    options.Load(std::string(), 1, dir.Path().string());
    const SmtpPageFields loaded = CSettingsSmtpPageModel::Load(options);
    EXPECT_EQ(loaded.password, "");
    SmtpPageFields typed = loaded;
    typed.account = "probe@example.org";
    CSettingsSmtpPageModel::Store(typed, loaded, options);
    options.ClearLoadProblem();
    ASSERT_EQ(options.Save(), 1);
    const std::string saved = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_NE(saved.find("SMTP Password=" + sealed), std::string::npos) << saved;
    EXPECT_NE(saved.find("SMTP Account=probe@example.org"), std::string::npos) << saved;
    SetSecretKeyFile("");
}

} // namespace
