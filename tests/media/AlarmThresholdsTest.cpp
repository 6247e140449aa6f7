#include "media/AlarmThresholds.h"

#include "tests/kit/TestPaths.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using testkit::TempDir;

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(AlarmThresholdsTest, DefaultsAreTheTable) {
    const struct {
        AlarmRow row;
        const char* key;
        double alert;
        double alarm;
    } rows[] = {
        {AlarmRow::AudioPacketLoss, "Audio Packet Loss Percent", 5, 10},
        {AlarmRow::AudioBurstLoss, "Audio Burst Packet Loss", 10, 20},
        {AlarmRow::AudioJitter, "Audio Jitter", 20, 40},
        {AlarmRow::AudioInterval, "Audio Packet Interval", 30, 50},
        {AlarmRow::VideoPacketLoss, "Video Packet Loss Percent", 5, 10},
        {AlarmRow::VideoBurstLoss, "Video Burst Packet Loss", 10, 100},
        {AlarmRow::VideoJitter, "Video Jitter", 20, 40},
        {AlarmRow::VideoInterval, "Video Packet Interval", 30, 50},
        {AlarmRow::RFactor, "R Factor", 10, 20},
        {AlarmRow::MOS, "MOS", 10, 20},
        {AlarmRow::OneWayAudio, "One Way Audio Detection", 5, 15},
        {AlarmRow::OneWayVideo, "One Way Video Detection", 10, 20},
        {AlarmRow::DuplicateDestination, "Duplicate RTP Destination", 100, 1000},
    };
    CAlarmThresholds record;
    record.SetEnabled(AlarmRow::MOS, true);
    record.SetThresholds(AlarmRow::MOS, 1, 2);
    record.SetRogueAlarms(true);
    record.SetDefaults();
    for (const auto& r : rows) {
        EXPECT_STREQ(CAlarmThresholds::RowKey(r.row), r.key);
        EXPECT_FALSE(record.IsEnabled(r.row)) << r.key;
        EXPECT_EQ(record.GetAlertThreshold(r.row), r.alert) << r.key;
        EXPECT_EQ(record.GetAlarmThreshold(r.row), r.alarm) << r.key;
    }
    EXPECT_FALSE(record.GetRogueAlerts());
    EXPECT_FALSE(record.GetRogueAlarms());
    EXPECT_EQ(record.GetDuplicateAlertThreshold(), 100);
    EXPECT_EQ(record.GetDuplicateAlarmThreshold(), 1000);
    EXPECT_STREQ(CAlarmThresholds::RowKey(AlarmRow::kCount), "");
    EXPECT_STREQ(CAlarmThresholds::RowKey(static_cast<AlarmRow>(-1)), "");
}

CAlarmThresholds EditedRecord() {
    CAlarmThresholds record;
    record.SetEnabled(AlarmRow::AudioJitter, true);
    record.SetEnabled(AlarmRow::OneWayVideo, true);
    record.SetEnabled(AlarmRow::DuplicateDestination, true);
    record.SetRogueAlerts(true);
    record.SetThresholds(AlarmRow::AudioJitter, 12.5, 33.25);
    record.SetThresholds(AlarmRow::MOS, 7.75, 15);
    record.SetThresholds(AlarmRow::DuplicateDestination, 250.9, 2500);
    return record;
}

TEST(AlarmThresholdsTest, ARowsPairIsItsTwoThresholds) {
    const CAlarmThresholds record = EditedRecord();
    for (size_t i = 0; i < kAlarmRowCount; ++i) {
        const auto row = static_cast<AlarmRow>(i);
        const CAlarmThresholds::Pair pair = record.GetThresholds(row);
        EXPECT_EQ(pair.alert, record.GetAlertThreshold(row)) << CAlarmThresholds::RowKey(row);
        EXPECT_EQ(pair.alarm, record.GetAlarmThreshold(row)) << CAlarmThresholds::RowKey(row);
    }
    EXPECT_EQ(record.GetThresholds(AlarmRow::AudioJitter).alert, 12.5);
    EXPECT_EQ(record.GetThresholds(AlarmRow::AudioJitter).alarm, 33.25);
    EXPECT_EQ(record.GetThresholds(AlarmRow::DuplicateDestination).alert, 250);
}

TEST(AlarmThresholdsTest, SaveAndLoadGiveTheSameRecord) {
    TempDir dir;
    const std::string path = (dir / "AlertsAlarms.cfg").string();
    const CAlarmThresholds saved = EditedRecord();
    ASSERT_TRUE(saved.Save(path));

    CAlarmThresholds loaded;
    EXPECT_EQ(loaded.Load(path), 1);
    EXPECT_TRUE(loaded == saved);
    EXPECT_TRUE(loaded.IsEnabled(AlarmRow::AudioJitter));
    EXPECT_FALSE(loaded.IsEnabled(AlarmRow::AudioPacketLoss));
    EXPECT_TRUE(loaded.GetRogueAlerts());
    EXPECT_FALSE(loaded.GetRogueAlarms());
    EXPECT_EQ(loaded.GetDuplicateAlertThreshold(), 250);

    // The file is written as the system spells it: flags as words, thresholds with two
    // decimals, whole numbers for the duplicate row; three sections in their order.
    const std::string text = testkit::ReadFile(path);
    const size_t flags = text.find("[Alerts And Alarms]");
    const size_t alerts = text.find("[Alert Thresholds]");
    const size_t alarms = text.find("[Alarm Thresholds]");
    ASSERT_NE(flags, std::string::npos) << text;
    EXPECT_LT(flags, alerts);
    EXPECT_LT(alerts, alarms);
    EXPECT_NE(text.find("Audio Jitter=TRUE"), std::string::npos) << text;
    EXPECT_NE(text.find("Audio Packet Loss Percent=FALSE"), std::string::npos) << text;
    EXPECT_NE(text.find("Rogue Alerts=TRUE"), std::string::npos) << text;
    EXPECT_NE(text.find("Rogue Alarms=FALSE"), std::string::npos) << text;
    EXPECT_NE(text.find("Audio Jitter=12.50"), std::string::npos) << text;
    EXPECT_NE(text.find("Audio Jitter=33.25"), std::string::npos) << text;
    EXPECT_NE(text.find("Duplicate RTP Destination=250\n"), std::string::npos) << text;
    EXPECT_LT(text.find("Rogue Alarms"), alerts);
}

TEST(AlarmThresholdsTest, ThresholdsKeepTwoDecimals) {
    TempDir dir;
    const std::string path = (dir / "a.cfg").string();
    CAlarmThresholds saved;
    saved.SetThresholds(AlarmRow::RFactor, 12.345, 20.004);
    ASSERT_TRUE(saved.Save(path));
    CAlarmThresholds loaded;
    loaded.Load(path);
    EXPECT_DOUBLE_EQ(loaded.GetAlertThreshold(AlarmRow::RFactor), 12.35);
    EXPECT_DOUBLE_EQ(loaded.GetAlarmThreshold(AlarmRow::RFactor), 20.0);
}

TEST(AlarmThresholdsTest, OnlyTheWordTrueEnablesARow) {
    const struct {
        const char* value;
        bool enabled;
    } cases[] = {{"true", true}, {"TRUE", true}, {"tRuE", true},   {"1", false},
                 {"yes", false}, {"on", false},  {"false", false}, {"truely", false}};
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir / "a.cfg";
        WriteText(path, std::string("[Alerts And Alarms]\nAudio Jitter=") + c.value + "\n");
        CAlarmThresholds record;
        record.SetEnabled(AlarmRow::AudioJitter, !c.enabled);
        record.Load(path.string());
        EXPECT_EQ(record.IsEnabled(AlarmRow::AudioJitter), c.enabled) << c.value;
    }
}

TEST(AlarmThresholdsTest, MissingSectionsKeysAndValuesKeepTheRecord) {
    TempDir dir;
    const auto path = dir / "a.cfg";
    WriteText(path, "[Alerts And Alarms]\nRogue Alarms=TRUE\nMOS=\n"
                    "[Alert Thresholds]\nAudio Jitter=25.5\nR Factor=\n"
                    "Duplicate RTP Destination=7\n");
    CAlarmThresholds record;
    record.SetEnabled(AlarmRow::MOS, true);
    record.SetThresholds(AlarmRow::RFactor, 11, 22);
    record.Load(path.string());
    EXPECT_TRUE(record.GetRogueAlarms());
    EXPECT_TRUE(record.IsEnabled(AlarmRow::MOS)); // empty value
    EXPECT_EQ(record.GetAlertThreshold(AlarmRow::AudioJitter), 25.5);
    EXPECT_EQ(record.GetAlertThreshold(AlarmRow::RFactor), 11); // empty value
    EXPECT_EQ(record.GetDuplicateAlertThreshold(), 7);
    // No "Alarm Thresholds" section: the alarm thresholds stay.
    EXPECT_EQ(record.GetAlarmThreshold(AlarmRow::AudioJitter), 40);
    EXPECT_EQ(record.GetAlarmThreshold(AlarmRow::RFactor), 22);

    // No file at all: nothing changes.
    CAlarmThresholds untouched = EditedRecord();
    EXPECT_EQ(untouched.Load((dir / "missing.cfg").string()), 1);
    EXPECT_TRUE(untouched == EditedRecord());
}

TEST(AlarmThresholdsTest, CopyTakesEveryField) {
    CAlarmThresholds copy;
    copy.Copy(EditedRecord());
    EXPECT_TRUE(copy == EditedRecord());
    CAlarmThresholds assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == copy);
    assigned.Copy(assigned);
    EXPECT_TRUE(assigned == copy);
    EXPECT_FALSE(assigned == CAlarmThresholds());
}

TEST(AlarmThresholdsTest, ReadersNeverSeeHalfACopy) {
    // The page thread replaces the record while the IP thread reads rows: every row read is one
    // of the two records' rows, never a mix of both.
    const CAlarmThresholds a;
    CAlarmThresholds b;
    for (size_t i = 0; i < kAlarmRowCount; ++i)
        b.SetThresholds(static_cast<AlarmRow>(i), 1000 + i, 2000 + i);
    CAlarmThresholds shared;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            shared.Copy(i % 2 ? a : b);
        done = true;
    });
    int mixed = 0;
    while (!done) {
        const CAlarmThresholds seen(shared);
        const bool isA = seen == a;
        const bool isB = seen == b;
        mixed += isA || isB ? 0 : 1;
    }
    writer.join();
    EXPECT_EQ(mixed, 0);
}

} // namespace
