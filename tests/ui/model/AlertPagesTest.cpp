// The "Categories" and "SNMP" pages of the "Alerts and Alarms" sheet without their controls:
// the rows and values they show, every refusal in the pages' order with its caption and text,
// and what a page that passes stores. A trap station that would reach several hosts is refused.
#include "ui/model/MediaAlertsModel.h"
#include "ui/model/SNMPAlarmModel.h"

#include "core/Configuration.h"

#include <gtest/gtest.h>

#include <limits>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

using AlertsModel = CMediaAlertsModel;
using SNMPModel = CSNMPAlarmModel;

TEST(MediaAlertsPageTest, ListsItsRowsInThePagesOrder) {
    const char* const texts[] = {"Audio Jitter",
                                 "Audio Interval",
                                 "Audio Packet Loss Percent",
                                 "Audio Burst Packet Loss",
                                 "Video Jitter",
                                 "Video Interval",
                                 "Video Packet Loss Percent",
                                 "Video Burst Packet Loss",
                                 "Listening R Factor",
                                 "Listening MOS Score",
                                 "One Way Audio Detection",
                                 "One Way Video Detection",
                                 "Duplicate RTP Stream Destination"};
    const std::vector<AlertsModel::ListRow> all = AlertsModel::Rows(true);
    ASSERT_EQ(all.size(), 13u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].number, static_cast<int>(i));
        EXPECT_STREQ(all[i].text, texts[i]);
    }
    EXPECT_EQ(all[0].row, AlarmRow::AudioJitter);
    EXPECT_EQ(all[2].row, AlarmRow::AudioPacketLoss);
    EXPECT_EQ(all[9].row, AlarmRow::MOS);
    EXPECT_EQ(all[12].row, AlarmRow::DuplicateDestination);
    // Without the voice-quality engine no stream has an R factor or MOS to alert on.
    const std::vector<AlertsModel::ListRow> some = AlertsModel::Rows(false);
    ASSERT_EQ(some.size(), 11u);
    for (const AlertsModel::ListRow& row : some)
        EXPECT_TRUE(row.number != 8 && row.number != 9) << row.number;
    EXPECT_EQ(some[8].number, 10);
}

TEST(MediaAlertsPageTest, ShowsEachRowWithItsLabelUnitAndFormat) {
    CAlarmThresholds thresholds;
    thresholds.SetThresholds(AlarmRow::VideoPacketLoss, 5.4, 12.6);
    thresholds.SetThresholds(AlarmRow::OneWayVideo, 2.5, 7.125);
    struct Case {
        int number;
        const char* label;
        const char* unit;
        AlertsModel::Values values;
    } cases[] = {
        {0, "When the jitter exceeds", "% of optimal interval", {"20.00", "40.00"}},
        {1, "When the interval deviates by", "% from optimum", {"30.00", "50.00"}},
        {2, "When the packet loss exceeds", "% of total packets", {"5", "10"}},
        {3, "When the burst packet loss is", "packets or higher", {"10", "20"}},
        {4, "When the jitter exceeds", "% of optimal interval", {"20.00", "40.00"}},
        {5, "When the interval deviates by", "% from optimum", {"30.00", "50.00"}},
        {6, "When the packet loss exceeds", "% of total packets", {"5", "13"}},
        {7, "When the burst packet loss is", "packets or higher", {"10", "100"}},
        {8, "When the R Factor is", "% less than optimal", {"10.00", "20.00"}},
        {9, "When MOS score is", "% less than optimal", {"10.00", "20.00"}},
        {10, "If Bi-Directional Audio is not detected after", "seconds", {"5.00", "15.00"}},
        {11, "If Bi-Directional Video is not detected after", "seconds", {"2.50", "7.12"}},
        {12, "If a Duplicate RTP Destination is detected after", "packets", {"100", "1000"}},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(AlertsModel::Row(c.number).label, c.label) << c.number;
        EXPECT_STREQ(AlertsModel::Row(c.number).unit, c.unit) << c.number;
        EXPECT_EQ(AlertsModel::Show(c.number, thresholds), c.values) << c.number;
    }
    // A stored value out of any range is shown as it is, to be mended.
    thresholds.SetThresholds(AlarmRow::AudioJitter, 250, 1e6);
    EXPECT_EQ(AlertsModel::Show(0, thresholds), (AlertsModel::Values{"250.00", "1000000.00"}));
    // Values no number can hold are shown as such and refused when the row is left, unstored.
    thresholds.SetThresholds(AlarmRow::AudioInterval, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN());
    const AlertsModel::Values odd = AlertsModel::Show(1, thresholds);
    EXPECT_EQ(odd, (AlertsModel::Values{"inf", "nan"}));
    EXPECT_EQ(AlertsModel::Check(1, true, odd).value_or(SettingsRefusal{}).text,
              "Invalid Alert Value - It Must Be A Positive Number");
    thresholds.SetThresholds(AlarmRow::DuplicateDestination, 1e12, -5);
    EXPECT_EQ(AlertsModel::Show(12, thresholds), (AlertsModel::Values{"2147483647", "-5"}));
    EXPECT_EQ(AlertsModel::Check(12, true, AlertsModel::Show(12, thresholds))
                  .value_or(SettingsRefusal{})
                  .text,
              "Invalid Alarm Value - It Must Be A Positive Number");
}

TEST(MediaAlertsPageTest, RefusesInThePagesOrder) {
    const auto refusal = [](int field, const char* text) {
        return std::optional<SettingsRefusal>(SettingsRefusal{field, "Validation Error", text});
    };
    constexpr int kAlert = AlertsModel::kAlertEdit;
    constexpr int kAlarm = AlertsModel::kAlarmEdit;
    constexpr const char* kAlertNumber = "Invalid Alert Value - It Must Be A Positive Number";
    constexpr const char* kAlarmNumber = "Invalid Alarm Value - It Must Be A Positive Number";
    constexpr const char* kNotLess = "Alert Value Is Not Less Than Alarm Value";
    struct Case {
        int number;
        bool ticked;
        AlertsModel::Values values;
        std::optional<SettingsRefusal> refused;
    } cases[] = {
        // The general checks, ticked or not, in their order; the focus always on the alert box.
        {0, true, {"20", "40"}, std::nullopt},
        {0, false, {"abc", "40"}, refusal(kAlert, kAlertNumber)},
        {0, true, {"-1", "40"}, refusal(kAlert, kAlertNumber)},
        {0, true, {"", "40"}, refusal(kAlert, kAlertNumber)},
        {0, true, {".", "40"}, refusal(kAlert, kAlertNumber)},
        {0, true, {"1.2.3", "40"}, refusal(kAlert, kAlertNumber)},
        {0, true, {"abc", "x"}, refusal(kAlert, kAlertNumber)},
        {0, true, {"20", "4O"}, refusal(kAlert, kAlarmNumber)},
        {0, false, {"20", ""}, refusal(kAlert, kAlarmNumber)},
        {3,
         true,
         {"100000", "100001"},
         refusal(kAlert, "Alert Value Must Not Be Greater Than 99999")},
        {3, true, {"5", "99999.5"}, refusal(kAlert, "Alarm Value Must Not Be Greater Than 99999")},
        {3, true, {"5", "99999"}, std::nullopt},
        {0, true, {"20", "20"}, refusal(kAlert, kNotLess)},
        {7, false, {"30", "20"}, refusal(kAlert, kNotLess)},
        {2, true, {"0", "0.5"}, std::nullopt},
        // A ticked row's own rule, alert box first.
        {0, true, {"50", "100"}, refusal(kAlarm, "Invalid Audio Jitter Alarm Value")},
        {0, false, {"50", "100"}, std::nullopt},
        {0, true, {"100", "150"}, refusal(kAlert, "Invalid Audio Jitter Alert Value")},
        {1, true, {"30", "100"}, refusal(kAlarm, "Invalid Audio Interval Alarm Value")},
        {1, true, {"100", "101"}, refusal(kAlert, "Invalid Audio Interval Alert Value")},
        {2, true, {"99.5", "100"}, refusal(kAlarm, "Invalid Audio Packet Loss Value")},
        {2, true, {"100", "200"}, refusal(kAlert, "Invalid Audio Packet Loss Value")},
        {3, true, {"150", "300"}, std::nullopt},
        {4, true, {"50", "100"}, refusal(kAlarm, "Invalid Video Jitter Alarm Value")},
        {4, true, {"120", "130"}, refusal(kAlert, "Invalid Video Jitter Alert Value")},
        {5, true, {"50", "100"}, refusal(kAlarm, "Invalid Video Interval Alarm Value")},
        {5, true, {"100", "130"}, refusal(kAlert, "Invalid Video Interval Alert Value")},
        {6, true, {"10", "100"}, refusal(kAlarm, "Invalid Video Packet Loss Value")},
        {7, true, {"150", "300"}, std::nullopt},
        {8, true, {"10", "100"}, refusal(kAlarm, "Invalid R Factor Alarm Value")},
        {8, true, {"100", "110"}, refusal(kAlert, "Invalid R Factor Alert Value")},
        {9, true, {"10", "100"}, refusal(kAlarm, "Invalid MOS Score Alarm Value")},
        {9, true, {"100", "110"}, refusal(kAlert, "Invalid MOS Score Alert Value")},
        {10, true, {"150", "300"}, std::nullopt},
        {11, true, {"0", "99999"}, std::nullopt},
        // Whole packets on the duplicate destination row.
        {12, true, {"100", "1000"}, std::nullopt},
        {12, true, {"10.5", "20"}, refusal(kAlert, "Invalid Duplicate Media Destination Value")},
        {12, true, {"10", "20.5"}, refusal(kAlarm, "Invalid Duplicate Media Destination Value")},
        {12, false, {"10", "20.5"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlertsModel::Check(c.number, c.ticked, c.values), c.refused)
            << c.number << " " << c.ticked << " '" << c.values.alert << "' '" << c.values.alarm
            << "'";
}

TEST(MediaAlertsPageTest, StoresTheTickAndTheValuesOfATickedRowOnly) {
    struct Case {
        int number;
        bool ticked;
        AlertsModel::Values values;
        AlarmRow row;
        double alert;
        double alarm;
    } cases[] = {
        {0, true, {"2.5", "7.25"}, AlarmRow::AudioJitter, 2.5, 7.25},
        {1, false, {"1", "2"}, AlarmRow::AudioInterval, 30, 50},
        {3, true, {"150", "300"}, AlarmRow::AudioBurstLoss, 150, 300},
        {8, true, {"0", "99.99"}, AlarmRow::RFactor, 0, 99.99},
        {12, true, {"7", "99999"}, AlarmRow::DuplicateDestination, 7, 99999},
    };
    for (const Case& c : cases) {
        CAlarmThresholds thresholds;
        thresholds.SetEnabled(c.row, !c.ticked);
        ASSERT_EQ(AlertsModel::Check(c.number, c.ticked, c.values), std::nullopt) << c.number;
        AlertsModel::Store(c.number, c.ticked, c.values, thresholds);
        EXPECT_EQ(thresholds.IsEnabled(c.row), c.ticked) << c.number;
        EXPECT_DOUBLE_EQ(thresholds.GetAlertThreshold(c.row), c.alert) << c.number;
        EXPECT_DOUBLE_EQ(thresholds.GetAlarmThreshold(c.row), c.alarm) << c.number;
        // Nothing but the row changed.
        CAlarmThresholds expected;
        expected.SetEnabled(c.row, c.ticked);
        expected.SetThresholds(c.row, c.alert, c.alarm);
        EXPECT_TRUE(thresholds == expected) << c.number;
    }
}

// A broadcast address of a network of this host, when one of its interfaces has one.
std::string LocalBroadcastAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::string();
    std::string found;
    for (const ifaddrs* entry = list; entry != nullptr && found.empty(); entry = entry->ifa_next) {
        if ((entry->ifa_flags & IFF_BROADCAST) == 0 || entry->ifa_broadaddr == nullptr ||
            entry->ifa_broadaddr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr)
            found = text;
    }
    freeifaddrs(list);
    return found;
}

TEST(SNMPAlarmPageTest, LoadsTheTrapOptions) {
    CConfiguration options;
    EXPECT_EQ(SNMPModel::Load(SNMPModel::FromOptions(options), false),
              (SNMPPageFields{false, false, "255.255.255.255", "162", "public", true}));
    options.SetSNMPSendAlarmTraps(true);
    options.SetSNMPSendAddress("traps.example.com");
    options.SetSNMPSendPort(16200);
    options.SetSNMPSendCommunity("probes");
    const CSNMPSettings settings = SNMPModel::FromOptions(options);
    EXPECT_EQ(SNMPModel::Load(settings, true),
              (SNMPPageFields{false, true, "traps.example.com", "16200", "probes", false}));
    CConfiguration copy;
    SNMPModel::ToOptions(settings, copy);
    EXPECT_FALSE(copy.GetSNMPSendAlertTraps());
    EXPECT_TRUE(copy.GetSNMPSendAlarmTraps());
    EXPECT_EQ(copy.GetSNMPSendAddress(), "traps.example.com");
    EXPECT_EQ(copy.GetSNMPSendPort(), 16200);
    EXPECT_EQ(copy.GetSNMPSendCommunity(), "probes");
}

TEST(SNMPAlarmPageTest, RefusesInThePagesOrderAndNeverAStationOfSeveralHosts) {
    const auto refusal = [](int field, const char* text) {
        return std::optional<SettingsRefusal>(
            SettingsRefusal{field, "SNMP Trap Screen Validation Error", text});
    };
    constexpr const char* kCommunity = "The Community Name Must Be Entered If Sending SNMP Traps.";
    constexpr const char* kStation =
        "The Network Management Station Address Must Be A Vaild IP Address or FQDN.";
    constexpr const char* kPort =
        "The Network Management Station Port Must Be A Vaild Port Number.";
    constexpr const char* kBroadcast =
        "The Network Management Station Address Must Not Be A Broadcast Address: SNMP Traps Are "
        "Sent To One Network Management Station.";
    constexpr const char* kMulticast =
        "The Network Management Station Address Must Not Be A Multicast Address: SNMP Traps Are "
        "Sent To One Network Management Station.";
    constexpr const char* kAny =
        "The Network Management Station Address 0.0.0.0 Is No Station's Address.";
    constexpr int kStationEdit = SNMPModel::kStationEdit;
    struct Case {
        bool alerts;
        bool alarms;
        const char* station;
        const char* port;
        const char* community;
        std::optional<SettingsRefusal> refused;
    } cases[] = {
        {true, false, "127.0.0.1", "16200", "public", std::nullopt},
        {false, true, "traps.example.com", "1620", "public", std::nullopt},
        {true, true, "192.0.2.7", "65535", "c", std::nullopt},
        {true, true, "", "", "", refusal(SNMPModel::kCommunityEdit, kCommunity)},
        {true, false, "", "", "public", refusal(kStationEdit, kStation)},
        {true, false, "not a host", "162", "public", refusal(kStationEdit, kStation)},
        {true, false, "traps.example.", "162", "public", refusal(kStationEdit, kStation)},
        {true, false, "255.255.255.255", "162", "public", refusal(kStationEdit, kBroadcast)},
        {false, true, "0.0.0.0", "162", "public", refusal(kStationEdit, kAny)},
        {true, false, "224.0.0.1", "162", "public", refusal(kStationEdit, kMulticast)},
        {true, false, "239.255.255.250", "162", "public", refusal(kStationEdit, kMulticast)},
        {true, false, "127.0.0.1", "", "public", refusal(SNMPModel::kPortEdit, kPort)},
        {true, false, "127.0.0.1", "65536", "public", refusal(SNMPModel::kPortEdit, kPort)},
        {true, false, "127.0.0.1", "123456", "public", refusal(SNMPModel::kPortEdit, kPort)},
        {true, false, "127.0.0.1", "0", "public", refusal(SNMPModel::kPortEdit, kPort)},
        {true, false, "127.0.0.1", "16a", "public", refusal(SNMPModel::kPortEdit, kPort)},
        // With no traps the boxes are kept as they stand, but a station of several hosts typed
        // in is not.
        {false, false, "", "", "", std::nullopt},
        {false, false, "not a host", "99999", "public", std::nullopt},
        {false, false, "255.255.255.255", "162", "public", refusal(kStationEdit, kBroadcast)},
        {false, false, "224.0.0.9", "162", "public", refusal(kStationEdit, kMulticast)},
        {false, false, "0.0.0.0", "162", "public", refusal(kStationEdit, kAny)},
        {false, false, "loaded.example.com", "162", "public", std::nullopt},
    };
    for (const Case& c : cases) {
        const SNMPPageFields fields{c.alerts, c.alarms, c.station, c.port, c.community, false};
        EXPECT_EQ(SNMPModel::Check(fields, "loaded.example.com"), c.refused)
            << c.alerts << c.alarms << " '" << c.station << "' '" << c.port << "'";
    }
    // What the page showed, left as it is with the traps off, is no station typed in: the
    // options' old default may stay until traps are switched on.
    EXPECT_EQ(SNMPModel::Check({false, false, "255.255.255.255", "162", "public", true},
                               "255.255.255.255"),
              std::nullopt);
    EXPECT_EQ(SNMPModel::Check({true, false, "255.255.255.255", "162", "public", true},
                               "255.255.255.255"),
              refusal(kStationEdit, kBroadcast));

    // The broadcast address of a network of this host reaches every host on it.
    const std::string local = LocalBroadcastAddress();
    if (local.empty())
        GTEST_SKIP() << "no interface of this host has an IPv4 broadcast address";
    EXPECT_EQ(SNMPModel::Check({true, true, local, "162", "public", false}, ""),
              refusal(kStationEdit, kBroadcast))
        << local;
    EXPECT_FALSE(SNMPDestinationProblem(local).empty()) << local;
}

TEST(SNMPAlarmPageTest, StoresWhatPassed) {
    struct Case {
        SNMPPageFields fields;
        CSNMPSettings stored;
    } cases[] = {
        {{false, true, "traps.example.com", "1620", "public", false},
         {0, 1, "public", "traps.example.com", 1620}},
        {{true, true, "127.0.0.1", "16200", "probes", true}, {1, 1, "probes", "127.0.0.1", 16200}},
        {{false, false, "", "", "", false}, {0, 0, "", "", 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SNMPModel::Check(c.fields, ""), std::nullopt) << c.fields.station;
        CSNMPSettings settings;
        settings.destination = "old.example.com";
        SNMPModel::Store(c.fields, settings);
        EXPECT_EQ(settings.sendAlertTraps, c.stored.sendAlertTraps);
        EXPECT_EQ(settings.sendAlarmTraps, c.stored.sendAlarmTraps);
        EXPECT_EQ(settings.community, c.stored.community);
        EXPECT_EQ(settings.destination, c.stored.destination);
        EXPECT_EQ(settings.port, c.stored.port);
    }
}

} // namespace
