#include "media/AlertAlarm.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Record times render as local time: fix the zone for the golden texts.
class AlertAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        m_hadZone = zone != nullptr;
        if (m_hadZone)
            m_zone = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // 2026-03-04 05:06:07.089 UTC.
    static CClock_Time SampleTime() {
        CClock_Time time;
        time.SetTime(int64_t{1772600767} * 1000000 + 89000);
        return time;
    }

    bool m_hadZone = false;
    std::string m_zone;
};

TEST_F(AlertAlarmTest, FreshRecordRendersItsDefaults) {
    CAlertAlarm record(CAlertAlarm::KIND_ALERT);
    const std::string expected =
        "  <alert  component=\"-1\" metric=\"-1\" source=\"-1\" timestamp=\"01/01/1970 "
        "00:00:00.000\" duration=\"0\" value=\"-1.00\" threshold=\"-1.00\" callid=\"\" "
        "text=\"\" >\r\n"
        "    <source address=\"\" port=\"0\" id=\"\" name=\"\" />\r\n"
        "    <destination address=\"\" port=\"0\" id=\"\" name=\"\" />\r\n"
        "  </alert>\r\n";
    EXPECT_EQ(record.FormatXML(), expected);
    EXPECT_EQ(record.GetXML(), expected);
}

TEST_F(AlertAlarmTest, ElementNameFollowsTheKind) {
    const struct {
        int kind;
        const char* name;
    } cases[] = {{1, "alert"}, {2, "alarm"}, {3, "notify"}, {5, "******"}, {0, "******"}};
    for (const auto& c : cases) {
        CAlertAlarm record(c.kind);
        const std::string xml = record.FormatXML();
        EXPECT_EQ(xml.rfind(std::string("  <") + c.name + "  component=", 0), 0u) << c.kind;
        EXPECT_NE(xml.find(std::string("  </") + c.name + ">\r\n"), std::string::npos) << c.kind;
    }
    EXPECT_TRUE(CAlertAlarm(1).IsAlert());
    EXPECT_TRUE(CAlertAlarm(2).IsAlarm());
    EXPECT_TRUE(CAlertAlarm(3).IsNotification());
    EXPECT_FALSE(CAlertAlarm(5).IsAlert() || CAlertAlarm(5).IsAlarm());
}

CAlertAlarm JitterAlarm(const CClock_Time& time) {
    CAlertAlarm record(CAlertAlarm::KIND_ALARM);
    record.SetTime(time);
    record.SetText("Audio Jitter High Alarm");
    record.SetKeyName("audio.jitter");
    record.SetComponent(1);
    record.SetMetric(2);
    record.SetSource(1);
    record.SetDuration(6000);
    record.SetValue(43.456);
    record.SetThreshold(40);
    record.SetCallID("a84b4c76e66710@pc33.example.com");
    record.SetSourceAddress("192.0.2.10");
    record.SetSourcePort(6000);
    record.SetDestAddress("192.0.2.20");
    record.SetDestPort(7000);
    record.SetSourceID("sip:alice@example.com");
    record.SetSourceName("Alice");
    record.SetDestID("sip:bob@example.com");
    record.SetDestName("Bob");
    return record;
}

TEST_F(AlertAlarmTest, JitterAlarmGolden) {
    CAlertAlarm record = JitterAlarm(SampleTime());
    EXPECT_EQ(record.FormatXML(),
              "  <alarm  component=\"1\" metric=\"2\" source=\"1\" timestamp=\"03/04/2026 "
              "05:06:07.089\" duration=\"6000\" value=\"43.46\" threshold=\"40.00\" "
              "callid=\"a84b4c76e66710@pc33.example.com\" text=\"Audio Jitter High Alarm\" >\r\n"
              "    <source address=\"192.0.2.10\" port=\"6000\" id=\"sip:alice@example.com\" "
              "name=\"Alice\" />\r\n"
              "    <destination address=\"192.0.2.20\" port=\"7000\" "
              "id=\"sip:bob@example.com\" name=\"Bob\" />\r\n"
              "  </alarm>\r\n");
}

TEST_F(AlertAlarmTest, WireTextsCannotInjectMarkup) {
    CAlertAlarm record = JitterAlarm(SampleTime());
    record.SetSourceName("Eve\" /><alarm text=\"forged\" x='1' & more");
    record.SetCallID("id<1>\r\n\tx\x01y");
    const std::string xml = record.FormatXML();
    // Escaped as every attribute of a peer document is: the quote, '<' and '&' as entities, the
    // line breaks and the TAB as references, other control bytes left out.
    EXPECT_NE(xml.find("name=\"Eve&quot; />&lt;alarm text=&quot;forged&quot; x='1' &amp; more\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("callid=\"id&lt;1>&#13;&#10;&#9;xy\""), std::string::npos) << xml;
    // Exactly the four lines of the element, whatever the texts hold.
    size_t lines = 0;
    for (size_t at = xml.find("\r\n"); at != std::string::npos; at = xml.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 4u);
}

TEST_F(AlertAlarmTest, CopyKeepsEverythingButTheRendering) {
    CAlertAlarm record = JitterAlarm(SampleTime());
    record.SetProbeAddress("192.0.2.1");
    record.SetProbeName("probe-1");
    record.FormatXML();
    const CAlertAlarm copy(record);
    EXPECT_EQ(copy.GetKind(), record.GetKind());
    EXPECT_EQ(copy.GetTime(), record.GetTime());
    EXPECT_EQ(copy.GetKeyName(), "audio.jitter");
    EXPECT_EQ(copy.GetText(), record.GetText());
    EXPECT_EQ(copy.GetProbeAddress(), "192.0.2.1");
    EXPECT_EQ(copy.GetProbeName(), "probe-1");
    EXPECT_EQ(copy.GetSourceAddress(), "192.0.2.10");
    EXPECT_EQ(copy.GetSourcePort(), 6000);
    EXPECT_EQ(copy.GetDestAddress(), "192.0.2.20");
    EXPECT_EQ(copy.GetDestPort(), 7000);
    EXPECT_EQ(copy.GetThreshold(), 40);
    EXPECT_EQ(copy.GetValue(), 43.456);
    EXPECT_EQ(copy.GetDuration(), 6000);
    EXPECT_EQ(copy.GetSourceID(), "sip:alice@example.com");
    EXPECT_EQ(copy.GetSourceName(), "Alice");
    EXPECT_EQ(copy.GetDestID(), "sip:bob@example.com");
    EXPECT_EQ(copy.GetDestName(), "Bob");
    EXPECT_EQ(copy.GetComponent(), 1);
    EXPECT_EQ(copy.GetMetric(), 2);
    EXPECT_EQ(copy.GetSource(), 1);
    // The trap names the call, so the copy keeps its id.
    EXPECT_EQ(copy.GetCallID(), "a84b4c76e66710@pc33.example.com");
    EXPECT_EQ(copy.GetXML(), "");
}

TEST_F(AlertAlarmTest, RecordsAreCounted) {
    const int64_t created = ReadCounter(InstanceCounter::AlertAlarmsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::AlertAlarmsDeleted);
    {
        CAlertAlarm record(1);
        CAlertAlarm copy(record);
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::AlertAlarmsCreated) - created, 2);
    EXPECT_EQ(ReadCounter(InstanceCounter::AlertAlarmsDeleted) - deleted, 2);
}

} // namespace
