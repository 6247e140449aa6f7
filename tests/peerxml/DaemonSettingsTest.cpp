#include "peerxml/DaemonSettings.h"

#include "core/SecretProtection.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class DaemonSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { SetSecretKeyFile((dir / "keys" / "secret.key").string()); }
    void TearDown() override { SetSecretKeyFile(""); }

    fs::path Write(const std::string& text, const char* name = "VoraProbe.cfg") {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }

    testkit::TempDir dir;
};

// The default tree: no account, the update at three o'clock, the transfer folder.
void ExpectDefaults(const CSettings& settings) {
    ASSERT_NE(settings.GetRoot(), nullptr);
    EXPECT_EQ(settings.GetRoot()->GetChildCount(), 3);
    EXPECT_EQ(settings.GetCount(CSettings::DIALPLAN), 0);
}

} // namespace

TEST_F(DaemonSettingsTest, WhatCannotBeReadGivesTheDefaultsAndFalse) {
    const std::string cases[] = {
        "",                                                            // empty
        "<settings><aggregator addr=\"x\">",                           // malformed
        "<ftpsettings user=\"a\"/>",                                   // another root
        std::string(CSettings::kMaxFileSize + 1, ' ') + "<settings/>", // too large
    };
    for (const std::string& text : cases) {
        CSettings settings(dir.Path().string());
        EXPECT_FALSE(settings.Load(Write(text))) << text.substr(0, 40);
        ExpectDefaults(settings);
    }
    CSettings settings(dir.Path().string());
    EXPECT_FALSE(settings.Load(dir / "missing.cfg"));
    ExpectDefaults(settings);
    EXPECT_EQ(settings.Values().updateType, "scheduled");
    EXPECT_EQ(settings.Values().ftpUserName, "");
    EXPECT_EQ(settings.Values().ftpPassword, "");
}

TEST_F(DaemonSettingsTest, ReadsValuesAndDialPlans) {
    CSettings settings(dir.Path().string());
    ASSERT_TRUE(settings.Load(
        Write("<settings>\r\n    <aggregator addr=\"127.0.0.1\" port=\"5080\" reconnect=\"7\"/>\r\n"
              "    <myaddress name=\"probe\" id=\"p1\" addr=\"127.0.0.2\" port=\"5090\" />\r\n"
              "    <remoteupdates><updatemode type=\"daily\" time=\"3:05:00\" />\r\n"
              "<xferpath path=\"/tmp/x\" /></remoteupdates>\r\n"
              "   <dialplan name=\"a\" enabled=\"TRUE\" srcmin=\"3\" srcmax=\"5\" dstmin=\"0\" "
              "dstmax=\"0\" />\r\n"
              "   <dialplan name=\"b\" enabled=\"true\" srcmin=\"1\"\r\n srcmax=\"2\" dstmin=\"0\" "
              "dstmax=\"0\" protocol=\"1\"/>\r\n"
              "   <unknown/>\r\n</settings>\r\n")));
    const DaemonSettingsValues& values = settings.Values();
    EXPECT_EQ(values.aggregatorAddress, "127.0.0.1");
    EXPECT_EQ(values.aggregatorPort, 5080);
    EXPECT_EQ(values.aggregatorReconnect, 7);
    EXPECT_EQ(values.myId, "p1");
    EXPECT_EQ(values.xferPath, "/tmp/x");
    EXPECT_EQ(values.updateType, "daily");
    EXPECT_NE(values.updateTime, 0);
    EXPECT_EQ(settings.GetCount(CSettings::DIALPLAN), 2);
    EXPECT_EQ(settings.GetWarningCount(), 1);
    CSettingElement::Position position;
    std::vector<CDialPlanElement*> plans;
    for (CSettingElement* child = settings.GetRoot()->GetFirstChild(position); child != nullptr;
         child = settings.GetRoot()->GetNextChild(position))
        if (auto* plan = dynamic_cast<CDialPlanElement*>(child))
            plans.push_back(plan);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_FALSE(plans[0]->enabled);
    EXPECT_EQ(plans[0]->protocol, 0);
    EXPECT_EQ(plans[0]->ToXml(), "   <dialplan name=\"a\" enabled=\"false\" srcmin=\"3\" "
                                 "srcmax=\"5\" dstmin=\"0\" dstmax=\"0\" protocol=\"0\"/>\r\n");
    // The two lines of the second plan are joined with nothing between them: the blank that
    // starts the second line keeps its attribute apart.
    EXPECT_EQ(plans[1]->srcMax, 2);
    EXPECT_TRUE(plans[1]->enabled);
}

TEST_F(DaemonSettingsTest, TimePartsOfTheUpdateMode) {
    CUpdateModeElement mode;
    const std::tuple<const char*, int, int, int> cases[] = {
        {"13:45:30", 13, 45, 30}, {"3:05:00", 3, 5, 0}, {"", 0, 0, 0}, {"1200", 0, 0, 0}};
    for (const auto& [time, hour, minute, second] : cases) {
        mode.time = time;
        EXPECT_EQ(mode.GetHour(), hour) << time;
        EXPECT_EQ(mode.GetMinute(), minute) << time;
        EXPECT_EQ(mode.GetSecond(), second) << time;
    }
}

// Saved without declaration, read back alike; the FTP password never in clear.
TEST_F(DaemonSettingsTest, SaveWritesTheTreeWithTheFtpPasswordProtected) {
    CSettings settings(dir.Path().string());
    ASSERT_TRUE(settings.Load(Write("<settings><ftpserver addr=\"127.0.0.1\" port=\"21\" "
                                    "username=\"probe\" password=\"s3cret\" /></settings>")));
    EXPECT_EQ(settings.Values().ftpPassword, "s3cret");
    ASSERT_TRUE(settings.Save(dir / "saved.cfg"));
    const std::string saved = testkit::ReadFile(dir / "saved.cfg");
    EXPECT_EQ(saved.rfind("<settings>\r\n        <ftpserver addr=\"127.0.0.1\" port=\"21\" "
                          "username=\"probe\" password=\"vsec1:",
                          0),
              0u)
        << saved;
    EXPECT_EQ(saved.find("s3cret"), std::string::npos);
    EXPECT_EQ(fs::status(dir / "saved.cfg").permissions() & fs::perms::all, fs::perms(0600));
    CSettings again(dir.Path().string());
    ASSERT_TRUE(again.Load(dir / "saved.cfg"));
    EXPECT_EQ(again.Values().ftpPassword, "s3cret");
}

TEST_F(DaemonSettingsTest, ProbeSettingsAreCopiedWholeFromTheDaemonFolder) {
    fs::create_directories(dir / "start" / "Daemon");
    fs::create_directories(dir / "work");
    std::string text = "<settings><myaddress name=\"n\" id=\"" + std::string(70000, 'i') +
                       "\" addr=\"a\" port=\"1\" /></settings>";
    std::ofstream(dir / "start" / "Daemon" / "WireSenDmn.cfg", std::ios::binary) << text;
    CSettings settings((dir / "work").string());
    ASSERT_TRUE(LoadProbeSettings(settings, dir / "work", dir / "start"));
    EXPECT_EQ(settings.Values().myId.size(), 70000u);
    EXPECT_EQ(testkit::ReadFile(dir / "work" / "VoraProbe.cfg"), text);
}
