#include "ui/model/RowWriters.h"

#include "calls/Endpoint.h"
#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "core/Configuration.h"
#include "h323/H323Call.h"
#include "ui/model/MainLists.h"
#include "ui/model/RowTexts.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>

namespace {

// Calendar seconds of a local clock time today.
int64_t Today(int hour, int minute, int second) {
    time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

class RowWritersTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        m_lists.CreateAll();
    }

    // Lists the object in a list and writes its row.
    template <class T>
    int Show(int listId, const std::shared_ptr<T>& object) {
        CTabList& list = *m_lists.Find(listId);
        const int row = list.Rows().AppendRow(RowObject::Of<CVoIPCall>(object), "");
        if (listId == kRegistrationList)
            UpdateRegistrationRow(list, row, m_now, m_replaying);
        else
            UpdateCallRow(list, row);
        return row;
    }

    std::string Cell(int listId, int row, std::string_view caption) {
        const CTabList& list = *m_lists.Find(listId);
        return list.Rows().GetText(row, FindColumn(list.GetSpec(), caption));
    }

    CMainLists m_lists{nullptr};
    int64_t m_now = 0;
    bool m_replaying = false;
};

std::shared_ptr<CSipCall> SipCall() {
    auto call = std::make_shared<CSipCall>();
    call->SetState(STATE_CONNECTED);
    call->SetStartTimeSeconds(Today(10, 0, 0));
    call->SetEndTimeSeconds(Today(10, 1, 5));
    call->SetSourceIP("127.0.0.1");
    call->SetDestIP("127.0.0.2");
    call->SetSourceURI("sip:alice@127.0.0.1");
    call->SetSourceName("<b>Alice</b>");
    call->SetDestURI("sip:bob@127.0.0.2");
    call->SetDestName("Bob");
    call->SetCallID("abc@127.0.0.1");
    call->SetRegistrar("127.0.0.9");
    return call;
}

std::shared_ptr<CH323Call> H323Call() {
    auto call = std::make_shared<CH323Call>();
    call->SetState(STATE_RINGING);
    // Tomorrow: a call without end counts its duration up to now, so only a start still to
    // come leaves it without one whatever the time of day the test runs at.
    call->SetStartTimeSeconds(Today(11, 0, 0) + 24 * 3600);
    call->SetSourceE164("1001");
    call->SetSourceH323ID("alice-h323");
    call->SetDestE164("2002");
    call->SetDestH323ID("bob-h323");
    call->SetCallID("00112233");
    call->SetConferenceID("conf-7");
    return call;
}

std::shared_ptr<CSkinnyCall> SkinnyCall() {
    auto call = std::make_shared<CSkinnyCall>();
    call->SetState(STATE_ERROR);
    call->SetStartTimeSeconds(Today(12, 0, 0));
    call->SetEndTimeSeconds(Today(12, 0, 0) + 25 * 3600 + 300);
    call->sourceId = "5001";
    call->sourceName = "Desk";
    call->destId = "5002";
    call->destName = "Lab";
    call->SetCallReference(16777217);
    return call;
}

struct CallRowCase {
    const char* name;
    std::shared_ptr<CVoIPCall> call;
    const char* status;
    int icon;
    const char* protocol;
    const char* started;
    const char* duration;
    const char* sourceId;
    const char* sourceName;
    const char* destId;
    const char* destName;
    const char* callId;
    const char* conferenceId;
};

TEST_F(RowWritersTest, CallRowsOfEachProtocolInEachCallList) {
    const CallRowCase cases[] = {
        {"SIP", SipCall(), "Connected", 0, "SIP", "10:00:00", "00:01:05", "sip:alice@127.0.0.1",
         "<b>Alice</b>", "sip:bob@127.0.0.2", "Bob", "abc@127.0.0.1", ""},
        // No duration yet: the cell keeps its text. Ringing shows no icon.
        {"H.323", H323Call(), "Ringing", -1, "H.323", "11:00:00", "", "1001", "alice-h323", "2002",
         "bob-h323", "00112233", "conf-7"},
        // A call of 25 hours 5 minutes shows its total hours, not the hour of its second day.
        {"Skinny", SkinnyCall(), "Error", 2, "Skinny", "12:00:00", "25:05:00", "5001", "Desk",
         "5002", "Lab", "16777217", ""},
    };
    for (const int listId : {kActiveCallList, kRecentCallList, kWatchList, kErrorList}) {
        for (const CallRowCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(listId));
            const int row = Show(listId, c.call);
            const CTabList& list = *m_lists.Find(listId);
            EXPECT_EQ(list.Rows().GetText(row, 0), c.status);
            EXPECT_EQ(list.Rows().GetIcon(row), c.icon);
            EXPECT_EQ(Cell(listId, row, "Protocol"), c.protocol);
            EXPECT_EQ(Cell(listId, row, "Started"), c.started);
            EXPECT_EQ(Cell(listId, row, "Duration"), c.duration);
            EXPECT_EQ(Cell(listId, row, "Source ID/E.164"), c.sourceId);
            EXPECT_EQ(Cell(listId, row, "Source Name/H.323 ID"), c.sourceName);
            EXPECT_EQ(Cell(listId, row, "Destination ID/E.164"), c.destId);
            EXPECT_EQ(Cell(listId, row, "Destination Name/H.323 ID"), c.destName);
            EXPECT_EQ(Cell(listId, row, "Call ID"), c.callId);
            EXPECT_EQ(Cell(listId, row, "Conference ID"), c.conferenceId);
        }
    }
    // The watch list writes its call columns two further right; the error list has no
    // terminator.
    EXPECT_EQ(m_lists.Find(kWatchList)->Rows().GetText(0, 13), "abc@127.0.0.1");
    EXPECT_EQ(m_lists.Find(kActiveCallList)->Rows().GetText(0, 12), "127.0.0.9");
    EXPECT_EQ(m_lists.Find(kActiveCallList)->Rows().GetText(0, 5), "127.0.0.1");
}

TEST_F(RowWritersTest, StatusIconsFollowTheState) {
    const std::pair<int, int> cases[] = {
        {STATE_REGISTERING, 3},
        {STATE_CONNECTING, 3},
        {STATE_REGISTERED, 0},
        {STATE_CONNECTED, 0},
        {STATE_REDIRECTING, 5},
        {STATE_BUSY, 5},
        {STATE_NO_ANSWER, 1},
        {STATE_WARNING, 1},
        {STATE_NOT_AVAILABLE, 1},
        {STATE_COMPLETED, 4},
        {STATE_UNREGISTERED, 4},
        {STATE_ERROR, 2},
        {STATE_RINGING, -1},
        {2, -1},
        {14, -1},
    };
    CSipCall call;
    for (const auto& [state, icon] : cases) {
        call.SetState(state);
        EXPECT_EQ(GetStatusImage(&call), icon) << state;
    }
    EXPECT_EQ(GetStatusImage(nullptr), -1);
}

struct RegistrationCase {
    int ttl;
    int64_t now;
    bool replaying;
    const char* ttlText;
    const char* expires;
    const char* remaining;
};

TEST_F(RowWritersTest, RegistrationRowsCountDownTheirTimeToLive) {
    const RegistrationCase cases[] = {
        {3600, Today(10, 59, 30), false, "01:00:00", "11:00:00", "00:00:30"},
        {3600, Today(11, 0, 0), false, "01:00:00", "11:00:00", "Expired"},
        {3600, Today(12, 0, 0), false, "01:00:00", "11:00:00", "Expired"},
        {0, Today(10, 30, 0), false, "", "", ""},
        // A replay writes "Time" and "TTL" but leaves the expiry alone.
        {3600, Today(10, 59, 30), true, "01:00:00", "x", "y"},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.ttl);
        auto registration = std::make_shared<CSipCall>();
        registration->SetState(STATE_REGISTERED);
        registration->SetSourceIP("127.0.0.1");
        registration->SetSourceURI("sip:carol@127.0.0.1", 1);
        registration->SetSourceName("Carol");
        registration->SetRegistrar("127.0.0.9");
        registration->SetRegistrationTime(CClock_Time(0, 0));
        CClock_Time since;
        since.SetFromTimeval(static_cast<int32_t>(Today(10, 0, 0)), 0);
        registration->SetRegistrationTime(since);
        registration->SetRegistrationTTL(c.ttl);
        m_now = c.now;
        m_replaying = c.replaying;
        CTabList& list = *m_lists.Find(kRegistrationList);
        const int row = list.Rows().AppendRow(RowObject::Of<CVoIPCall>(registration), "");
        list.Rows().SetText(row, 7, "x");
        list.Rows().SetText(row, 8, "y");
        UpdateRegistrationRow(list, row, m_now, m_replaying);
        EXPECT_EQ(list.Rows().GetText(row, 0), "Registered");
        EXPECT_EQ(list.Rows().GetIcon(row), 0);
        EXPECT_EQ(Cell(kRegistrationList, row, "User ID/E.164"), "sip:carol@127.0.0.1");
        EXPECT_EQ(Cell(kRegistrationList, row, "User Name/H.323 ID"), "Carol");
        EXPECT_EQ(Cell(kRegistrationList, row, "Address"), "127.0.0.1");
        EXPECT_EQ(Cell(kRegistrationList, row, "Registrar/Gatekeeper"), "127.0.0.9");
        EXPECT_EQ(Cell(kRegistrationList, row, "Time"), "10:00:00");
        EXPECT_EQ(Cell(kRegistrationList, row, "TTL"), c.ttlText);
        EXPECT_EQ(Cell(kRegistrationList, row, "Expires"), c.expires);
        EXPECT_EQ(Cell(kRegistrationList, row, "Remaining"), c.remaining);
    }
}

TEST_F(RowWritersTest, EndpointRowsKeepTheFirstAddressAndCountWithSeparators) {
    auto endpoint = std::make_shared<CEndpoint>();
    CTabList& list = *m_lists.Find(kEndpointList);
    const int row = list.Rows().AppendRow(RowObject::Of(endpoint), "");
    UpdateEndpointRow(list, row);
    EXPECT_EQ(list.Rows().GetText(row, 0), "Inactive");
    EXPECT_EQ(list.Rows().GetIcon(row), 2);
    EXPECT_EQ(Cell(kEndpointList, row, "MAC Address"), "");
    endpoint->SetMACAddress("00:11:22:33:44:55");
    endpoint->SetAddress("127.0.0.1");
    UpdateEndpointRow(list, row);
    EXPECT_EQ(Cell(kEndpointList, row, "MAC Address"), "00:11:22:33:44:55");
    endpoint->SetAddress("127.0.0.2");
    UpdateEndpointRow(list, row);
    EXPECT_EQ(Cell(kEndpointList, row, "IP Address"), "127.0.0.1");
    EXPECT_EQ(Cell(kEndpointList, row, "Placed"), "0");
    EXPECT_EQ(Cell(kEndpointList, row, "Online"), "0D 00:00:00");
}

// The IP thread changes an endpoint (its texts, its counts) while the window writes its row:
// the row is written from a copy of one moment, so the two never meet mid-change (the
// ThreadSanitizer build checks it) and the row ends with what the endpoint holds at last.
TEST_F(RowWritersTest, EndpointRowIsWrittenFromACopyWhileTheIPThreadChangesIt) {
    auto endpoint = std::make_shared<CEndpoint>();
    CTabList& list = *m_lists.Find(kEndpointList);
    const int row = list.Rows().AppendRow(RowObject::Of(endpoint), "");
    constexpr int kChanges = 2000;
    std::thread ipThread([&] {
        // Texts longer than a string keeps in place, so that a change reallocates them.
        for (int i = 0; i < kChanges; ++i) {
            endpoint->SetRegisteredWith("registrar-" + std::to_string(i) + std::string(40, 'r'));
            endpoint->SetDescription("description " + std::to_string(i) + std::string(40, 'd'));
            endpoint->CountPlacedCall();
            endpoint->AddMediaBytes(1024, 0);
        }
    });
    for (int i = 0; i < kChanges; ++i)
        UpdateEndpointRow(list, row);
    ipThread.join();
    UpdateEndpointRow(list, row);
    EXPECT_EQ(Cell(kEndpointList, row, "Placed"), "2,000");
    EXPECT_EQ(Cell(kEndpointList, row, "Bandwidth Used (KB)"), "2,000");
    EXPECT_EQ(Cell(kEndpointList, row, "Registered With"), "registrar-1999" + std::string(40, 'r'));
}

TEST_F(RowWritersTest, CallRowIsWrittenWhileTheIPThreadChangesTheCallsState) {
    auto call = SipCall();
    CTabList& list = *m_lists.Find(kActiveCallList);
    const int row = list.Rows().AppendRow(RowObject::Of<CVoIPCall>(call), "");
    constexpr int kChanges = 2000;
    std::thread ipThread([&] {
        for (int i = 0; i < kChanges; ++i) {
            call->SetState(i % 2 == 0 ? STATE_RINGING : STATE_CONNECTED);
            // Longer than a string keeps in place, so that each change reallocates it.
            call->SetStateText("Ringing " + std::to_string(i) + std::string(40, 'r'));
        }
        call->SetState(STATE_COMPLETED);
    });
    for (int i = 0; i < kChanges; ++i)
        UpdateCallRow(list, row);
    ipThread.join();
    UpdateCallRow(list, row);
    EXPECT_EQ(list.Rows().GetText(row, 0), "Completed");
    EXPECT_EQ(list.Rows().GetIcon(row), GetStatusImage(call.get()));
    EXPECT_EQ(GetStatusImage(call.get()), 4);
}

TEST_F(RowWritersTest, TextFormsOfSpansAndCounts) {
    EXPECT_EQ(FormatSpan(25 * 3600 + 5 * 60), "25:05:00");
    EXPECT_EQ(FormatSpan(86399), "23:59:59");
    EXPECT_EQ(FormatSpan(100 * 3600), "100:00:00");
    EXPECT_EQ(FormatDaySpan(86400 + 2 * 3600 + 3 * 60 + 4), "1D 02:03:04");
    EXPECT_EQ(FormatCount(1234567), "1,234,567");
    EXPECT_EQ(FormatCount(999), "999");
}

TEST_F(RowWritersTest, ARowWithoutAnObjectOrOutsideTheListIsLeftAlone) {
    CTabList& list = *m_lists.Find(kActiveCallList);
    list.Rows().AppendRow(RowObject{}, "kept");
    UpdateCallRow(list, 0);
    UpdateCallRow(list, -1);
    UpdateCallRow(list, 5);
    EXPECT_EQ(list.Rows().GetText(0, 0), "kept");
}

} // namespace
