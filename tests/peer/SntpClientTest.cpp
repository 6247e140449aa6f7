#include "peer/SntpClient.h"

#include "platform/SystemActions.h"
#include "platform/WSocket.h"
#include "tests/kit/RecordingSystemActions.h"
#include "tests/kit/SntpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A stamp of whole seconds and a fraction, as its value.
CNtpTimestamp Stamp(uint32_t seconds, uint32_t fraction = 0) {
    return CNtpTimestamp::FromValue((static_cast<uint64_t>(seconds) << 32) | fraction);
}

void Put(std::vector<uint8_t>& reply, size_t offset, const CNtpTimestamp& stamp) {
    stamp.ToNetworkOrder(&reply[offset]);
}

// A server reply (mode 4, stratum 2) with the four stamps given.
std::vector<uint8_t> ReplyWith(const CNtpTimestamp& t1, const CNtpTimestamp& t2,
                               const CNtpTimestamp& t3, uint8_t first = 0x24) {
    std::vector<uint8_t> reply(48, 0);
    reply[0] = first;
    reply[1] = 2;
    Put(reply, 24, t1);
    Put(reply, 32, t2);
    Put(reply, 40, t3);
    return reply;
}

constexpr uint32_t kQuarter = 0x40000000;
constexpr uint32_t kHalf = 0x80000000;

TEST(NtpTimestampTest, CalendarTimesAndStampsConvertBothWays) {
    const struct {
        NtpCalendarTime time;
        uint32_t seconds;
        uint32_t fraction;
    } cases[] = {
        {{1900, 1, 1, 1, 0, 0, 0, 0}, 0, 0},
        {{2000, 1, 6, 1, 0, 0, 0, 500}, 3155673600u, 2147483648u},
        {{1900, 1, 1, 1, 0, 0, 1, 1}, 1, 4294967},
        {{1972, 7, 4, 6, 12, 34, 56, 999}, 2288262896u, 4290672329u},
        {{2036, 2, 4, 7, 6, 28, 15, 0}, 4294967295u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const CNtpTimestamp stamp(c.time);
        EXPECT_EQ(stamp.Seconds(), c.seconds);
        EXPECT_EQ(stamp.Fraction(), c.fraction);
        const NtpCalendarTime back = stamp.ToSystemTime();
        EXPECT_EQ(back.dayOfWeek, c.time.dayOfWeek);
        EXPECT_EQ(back.year, c.time.year);
        EXPECT_EQ(back.month, c.time.month);
        EXPECT_EQ(back.day, c.time.day);
        EXPECT_EQ(back.hour, c.time.hour);
        EXPECT_EQ(back.minute, c.time.minute);
        EXPECT_EQ(back.second, c.time.second);
        EXPECT_EQ(back.millisecond, c.time.millisecond);
    }
    // 1 January 1900 was a Monday.
    EXPECT_EQ(CNtpTimestamp().ToSystemTime().dayOfWeek, 1);
    EXPECT_EQ(CNtpTimestamp(NtpCalendarTime{2000, 1, 6, 1, 0, 0, 0, 0}).ToSystemTime().dayOfWeek,
              6);
}

TEST(NtpTimestampTest, JulianDaysInvertEveryDateFrom1900On) {
    EXPECT_EQ(DateToJulianDay(1900, 1, 1), 2415021);
    EXPECT_EQ(DateToJulianDay(2000, 1, 1), 2451545);
    EXPECT_EQ(DateToJulianDay(2000, 3, 1) - DateToJulianDay(2000, 2, 28), 2); // a leap day
    EXPECT_EQ(DateToJulianDay(1900, 3, 1) - DateToJulianDay(1900, 2, 28), 1); // none
    for (int64_t day = 2415021; day < 2415021 + 200 * 366; ++day) {
        int year = 0, month = 0, date = 0;
        JulianDayToDate(day, year, month, date);
        ASSERT_EQ(DateToJulianDay(year, month, date), day) << year << "-" << month << "-" << date;
    }
}

TEST(NtpTimestampTest, FractionsMillisecondsAndSeconds) {
    const struct {
        unsigned ms;
        uint32_t fraction;
    } cases[] = {{0, 0}, {1, 4294967}, {500, 2147483648u}, {999, 4290672329u}};
    for (const auto& c : cases) {
        EXPECT_EQ(MsToNtpFraction(c.ms), c.fraction) << c.ms;
        EXPECT_EQ(NtpFractionToMs(c.fraction), c.ms) << c.ms;
    }
    EXPECT_DOUBLE_EQ(NtpFractionToSeconds(4294967295u), 1.0);
    EXPECT_EQ(NtpFractionToMs(4294967295u), 1000); // rounds up to the next second's count
}

TEST(NtpTimestampTest, DifferencesAndSums) {
    const CNtpTimestamp a = Stamp(1000, kHalf);
    const CNtpTimestamp b = Stamp(999, kQuarter);
    EXPECT_NEAR(a - b, 1.25, 1e-9);
    EXPECT_NEAR(b - a, -1.25, 1e-9);
    EXPECT_EQ(a - a, 0.0);
    EXPECT_NEAR(a.AddSeconds(2.25) - a, 2.25, 1e-9);
    EXPECT_NEAR(a.AddSeconds(-0.75) - a, -0.75, 1e-9);
    EXPECT_EQ(a.AddSeconds(3).Seconds(), 1003u);
    uint8_t wire[8];
    a.ToNetworkOrder(wire);
    uint32_t words[2];
    std::memcpy(words, wire, 8);
    EXPECT_EQ(CNtpTimestamp(words[0], words[1]), a);
    EXPECT_EQ(wire[0], 0x00);
    EXPECT_EQ(wire[2], 0x03);
    EXPECT_EQ(wire[3], 0xE8);
    EXPECT_EQ(wire[4], 0x80);
}

TEST(SntpClientTest, TheRequestIsVersionThreeClientModeWithItsTransmitTime) {
    uint8_t request[CSntpClient::kMessageSize];
    std::memset(request, 0xAA, sizeof request);
    CSntpClient::BuildRequest(Stamp(0x01020304, 0x05060708), request);
    EXPECT_EQ(request[0], 0x1B);
    for (size_t i = 1; i < 40; ++i)
        ASSERT_EQ(request[i], 0) << i;
    const uint8_t transmit[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(request + 40, transmit, 8), 0);
}

TEST(SntpClientTest, DelayAndOffsetFollowTheFourTimes) {
    const CNtpTimestamp t1 = Stamp(1000);
    const struct {
        const char* name;
        CNtpTimestamp t2, t3, t4;
        double delay, offset;
    } cases[] = {
        // (T4 - T1) - (T3 - T2) and ((T2 - T1) + (T3 - T4)) / 2.
        {"server a quarter second ahead", Stamp(1000, kHalf), Stamp(1000, kHalf + kQuarter),
         Stamp(1000, kHalf), 0.25, 0.375},
        {"server held the request", Stamp(1000, kQuarter), Stamp(1000, kHalf), Stamp(1001), 0.75,
         -0.125},
        {"receive equals transmit", Stamp(1002), Stamp(1002), Stamp(1001), 1.0, 1.5},
        {"server behind", Stamp(900), Stamp(900), Stamp(1000, kHalf), 0.5, -100.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSntpServerInfo info;
        const std::vector<uint8_t> reply = ReplyWith(t1, c.t2, c.t3);
        CSntpClient::ReadReply(reply.data(), reply.size(), t1, c.t4, info);
        EXPECT_NEAR(info.roundTripDelay, c.delay, 1e-6);
        EXPECT_NEAR(info.localClockOffset, c.offset, 1e-6);
        EXPECT_EQ(info.originateTime, t1);
        EXPECT_EQ(info.receiveTime, c.t2);
        EXPECT_EQ(info.transmitTime, c.t3);
        EXPECT_EQ(info.destinationTime, c.t4);
        EXPECT_EQ(info.stratum, 2);
        EXPECT_EQ(info.leapIndicator, 0);
    }
    // Leap bits 11 (not synchronized) are reported; the stamps are still filled.
    CSntpServerInfo info;
    const std::vector<uint8_t> reply = ReplyWith(t1, Stamp(1001), Stamp(1001), 0xE4);
    CSntpClient::ReadReply(reply.data(), reply.size(), t1, Stamp(1002), info);
    EXPECT_EQ(info.leapIndicator, 3);
    EXPECT_EQ(info.transmitTime, Stamp(1001));
}

TEST(SntpClientTest, RepliesThatAnswerNothingAreRefused) {
    const CNtpTimestamp t1 = Stamp(1000);
    const std::vector<uint8_t> good = ReplyWith(t1, Stamp(1001), Stamp(1001));
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> reply = good;
        reply[at] = value;
        return reply;
    };
    std::vector<uint8_t> kiss = with(1, 0);
    std::memcpy(&kiss[12], "RATE", 4);
    std::vector<uint8_t> noTransmit = good;
    std::fill(noTransmit.begin() + 40, noTransmit.end(), 0);
    const struct {
        const char* name;
        std::vector<uint8_t> reply;
        size_t length;
        int error;
        const char* says;
    } cases[] = {
        {"empty", good, 0, ENODATA, "empty reply"},
        {"short", good, 47, EBADMSG, "short (47 of 48 bytes)"},
        {"client mode", with(0, 0x23), 48, EBADMSG, "mode 3"},
        {"symmetric active mode", with(0, 0x21), 48, EBADMSG, "mode 1"},
        {"kiss-of-death", kiss, 48, ECONNREFUSED, "kiss-of-death (code RATE)"},
        {"no transmit time", noTransmit, 48, EBADMSG, "no transmit time"},
        {"another request's time", with(31, 1), 48, EBADMSG, "another request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSntpServerInfo info;
        try {
            CSntpClient::ReadReply(c.reply.data(), c.length, t1, Stamp(1002), info);
            ADD_FAILURE() << "accepted";
        } catch (const CWSocketException& refusal) {
            EXPECT_EQ(refusal.GetErrorCode(), c.error);
            EXPECT_NE(std::string(refusal.what()).find(c.says), std::string::npos)
                << refusal.what();
        }
        EXPECT_EQ(info.stratum, 0); // nothing filled
    }
}

TEST(SntpClientTest, QueriesALoopbackServer) {
    const double offset = 2.5;
    testkit::SntpServer server(
        [&](const uint8_t* request, size_t length) -> std::optional<std::vector<uint8_t>> {
            if (length != CSntpClient::kMessageSize || request[0] != 0x1B)
                return std::nullopt;
            return testkit::SntpServer::Reply(request, 3, 0, offset);
        });
    ASSERT_NE(server.Port(), 0);
    CSntpClient client;
    EXPECT_EQ(client.GetTimeout(), 5000u);
    CSntpServerInfo info;
    const CNtpTimestamp before = CNtpTimestamp::Now();
    client.QueryServerTime("127.0.0.1", info, server.Port());
    EXPECT_EQ(info.stratum, 3);
    EXPECT_NEAR(info.localClockOffset, offset, 0.5);
    EXPECT_GE(info.roundTripDelay, -0.01);
    EXPECT_GE(info.originateTime - before, -0.01);
    EXPECT_GE(info.destinationTime - info.originateTime, 0.0);

    client.SetBindAddress("127.0.0.1");
    client.QueryServerTime("127.0.0.1", info, server.Port());
    EXPECT_EQ(server.Requests(), 2);
}

TEST(SntpClientTest, AServerThatDoesNotAnswerOrAnswersBadlyIsAFailure) {
    const struct {
        const char* name;
        testkit::SntpServer::Answer answer;
        int error;
    } cases[] = {
        {"silent", [](const uint8_t*, size_t) { return std::nullopt; }, ETIMEDOUT},
        {"empty datagram",
         [](const uint8_t*, size_t) { return std::optional(std::vector<uint8_t>()); }, ENODATA},
        {"kiss-of-death",
         [](const uint8_t* request, size_t) {
             std::vector<uint8_t> reply = testkit::SntpServer::Reply(request, 0);
             std::memcpy(&reply[12], "DENY", 4);
             return std::optional(reply);
         },
         ECONNREFUSED},
        {"short",
         [](const uint8_t* request, size_t) {
             std::vector<uint8_t> reply = testkit::SntpServer::Reply(request);
             reply.resize(20);
             return std::optional(reply);
         },
         EBADMSG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::SntpServer server(c.answer);
        ASSERT_NE(server.Port(), 0);
        CSntpClient client;
        client.SetTimeout(300);
        CSntpServerInfo info;
        try {
            client.QueryServerTime("127.0.0.1", info, server.Port());
            ADD_FAILURE() << "no failure";
        } catch (const CWSocketException& failure) {
            EXPECT_EQ(failure.GetErrorCode(), c.error) << failure.what();
        }
    }
    // Arguments refused before anything is sent.
    CSntpClient client;
    CSntpServerInfo info;
    for (int port : {0, -1, 65536}) {
        EXPECT_THROW(client.QueryServerTime("127.0.0.1", info, port), CWSocketException);
    }
    client.SetProxy(true, "127.0.0.1", 1080, "", "");
    EXPECT_THROW(client.QueryServerTime("127.0.0.1", info, 123), CWSocketException);
}

TEST(SntpClientTest, SettingTheClockIsRefusedUnlessSystemActionsMayAct) {
    ASSERT_FALSE(SystemActions::IsDefaultEnabled());
    CSntpClient client;
    errno = 0;
    EXPECT_FALSE(client.SetSystemClock(CNtpTimestamp::Now()));
    EXPECT_EQ(errno, EPERM);

    testkit::ScopedSystemActions actions;
    const CNtpTimestamp stamp(NtpCalendarTime{2000, 1, 6, 1, 0, 0, 0, 500});
    EXPECT_TRUE(client.SetSystemClock(stamp));
    const std::vector<timespec> set = actions->WouldHaveSetClockTo();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].tv_sec, 946684800); // 2000-01-01 00:00:00 UTC
    EXPECT_EQ(set[0].tv_nsec, 500000000);
    actions->FailClockSetting(EPERM);
    EXPECT_FALSE(client.SetSystemClock(stamp));
    EXPECT_EQ(errno, EPERM);
}

} // namespace
