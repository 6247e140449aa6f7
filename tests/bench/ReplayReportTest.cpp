// The replay program's listing: what it keeps of the analyzer's messages and how it prints it.
#include "shell/ReplayReport.h"
#include "bench/replay/CaptureFileCheck.h"
#include "calls/AddressList.h"
#include "calls/SipCall.h"
#include "core/ViewMessages.h"
#include "shell/ReplayCollector.h"
#include "shell/ReplaySummaryFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// 2016-11-26 14:52:59.666393 UTC
constexpr int64_t kStart = 1480171979666393;

CClock_Time Time(int64_t microseconds) {
    CClock_Time time;
    time.SetTime(microseconds);
    return time;
}

std::shared_ptr<CSipCall> MakeCall(const std::string& callId, int64_t start) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID(callId);
    if (start != 0)
        call->SetStartTime(Time(start));
    call->SetSourceIP("10.0.2.15");
    call->SetDestIP("10.0.2.20");
    return call;
}

void Post(unsigned id, const std::shared_ptr<CSipCall>& call) {
    MessageBus::PostViewMessage(id, std::shared_ptr<CVoIPCall>(call));
}

// What a printer writes, as text.
template <class Print>
std::string Printed(Print print) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    print(out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

class ReplayReportTest : public ::testing::Test {
protected:
    std::shared_ptr<CReplayCollector> collector = std::make_shared<CReplayCollector>();
    ScopedViewMessageSink sink{collector};

    void TearDown() override {
        RTPAddressList().ClearUnlocked();
        RTCPAddressList().ClearUnlocked();
    }
};

TEST_F(ReplayReportTest, KeepsEachCallOnceWithEveryMediaKeyItHeld) {
    auto call = MakeCall("1-1966@10.0.2.20", kStart);
    call->AddRTPMediaKey("10.0.2.15", 27942, MEDIA_SOURCE_AUDIO, CPayloadMap());
    Post(UM_ADD_CALL, call);
    call->AddRTPMediaKey("10.0.2.20", 6000, MEDIA_DEST_AUDIO, CPayloadMap());
    call->AddRTCPMediaKey("10.0.2.20", 6001, MEDIA_DEST_AUDIO, CPayloadMap());
    Post(UM_UPDATE_CALL, call);
    // A finished call gives its keys back; the listing still knows them.
    call->RemoveRTPMediaKeys();
    call->RemoveRTCPMediaKeys();
    Post(UM_CALL_SUCCESS, call);

    const auto calls = collector->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call.get(), call.get());
    EXPECT_EQ(calls[0].rtpKeys, (std::set<std::string>{"10.0.2.15:27942", "10.0.2.20:6000"}));
    EXPECT_EQ(calls[0].rtcpKeys, (std::set<std::string>{"10.0.2.20:6001"}));
    EXPECT_TRUE(collector->Registrations().empty());
    EXPECT_EQ(collector->Count(UM_UPDATE_CALL), 1u);
}

// A later message's keys may sort before, between or after those kept, or repeat them: the
// listing holds each key once, in order.
TEST_F(ReplayReportTest, JoinsTheKeysOfEveryMessageInOrderWithoutRepeats) {
    auto call = MakeCall("2-1966@10.0.2.20", kStart);
    call->AddRTPMediaKey("10.0.2.30", 7000, MEDIA_SOURCE_AUDIO, CPayloadMap());
    call->AddRTPMediaKey("10.0.2.50", 9000, MEDIA_SOURCE_AUDIO, CPayloadMap());
    Post(UM_ADD_CALL, call);
    call->RemoveRTPMediaKeys();
    call->AddRTPMediaKey("10.0.2.40", 8000, MEDIA_DEST_AUDIO, CPayloadMap());
    call->AddRTPMediaKey("10.0.2.50", 9000, MEDIA_DEST_AUDIO, CPayloadMap());
    call->AddRTPMediaKey("10.0.2.10", 5000, MEDIA_DEST_AUDIO, CPayloadMap());
    call->AddRTCPMediaKey("10.0.2.10", 5001, MEDIA_DEST_AUDIO, CPayloadMap());
    Post(UM_UPDATE_CALL, call);

    const auto calls = collector->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rtpKeys, (std::set<std::string>{"10.0.2.10:5000", "10.0.2.30:7000",
                                                       "10.0.2.40:8000", "10.0.2.50:9000"}));
    EXPECT_EQ(calls[0].rtcpKeys, (std::set<std::string>{"10.0.2.10:5001"}));
}

// Messages that find the keys as the one before left them read nothing new; a key that enters
// between two messages, in either map and even under a key given back before, is read.
TEST_F(ReplayReportTest, ReadsTheKeysThatEnteredSinceTheMessageBefore) {
    auto call = MakeCall("3-1966@10.0.2.20", kStart);
    call->AddRTPMediaKey("10.0.2.30", 7000, MEDIA_SOURCE_AUDIO, CPayloadMap());
    Post(UM_ADD_CALL, call);
    Post(UM_UPDATE_CALL, call);
    call->AddRTCPMediaKey("10.0.2.30", 7001, MEDIA_SOURCE_AUDIO, CPayloadMap());
    Post(UM_UPDATE_CALL, call);
    call->RemoveRTPMediaKeys();
    Post(UM_UPDATE_CALL, call);
    call->AddRTPMediaKey("10.0.2.30", 7000, MEDIA_SOURCE_AUDIO, CPayloadMap());
    call->AddRTPMediaKey("10.0.2.40", 8000, MEDIA_DEST_AUDIO, CPayloadMap());
    call->RemoveRTCPMediaKeys();
    Post(UM_CALL_SUCCESS, call);
    call->RemoveRTPMediaKeys();

    const auto calls = collector->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rtpKeys, (std::set<std::string>{"10.0.2.30:7000", "10.0.2.40:8000"}));
    EXPECT_EQ(calls[0].rtcpKeys, (std::set<std::string>{"10.0.2.30:7001"}));
    EXPECT_EQ(collector->Count(UM_UPDATE_CALL), 3u);
}

TEST_F(ReplayReportTest, SeparatesRegistrationsAndIgnoresOtherObjects) {
    auto registration = MakeCall("reg-1@host", kStart);
    registration->SetSourceID("sip:alice@example.com");
    Post(UM_ADD_REGISTRATION, registration);
    MessageBus::PostViewMessage(UM_ADD_CALL, std::make_shared<std::string>("not a call"));
    MessageBus::PostViewMessage(UM_ANALYZER_STOPPED, 1);

    EXPECT_TRUE(collector->Calls().empty());
    const auto registrations = collector->Registrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].call.get(), registration.get());
    EXPECT_EQ(collector->Count(UM_ADD_CALL), 1u);
    EXPECT_EQ(collector->Count(UM_ANALYZER_STOPPED), 1u);
}

TEST_F(ReplayReportTest, OrdersByStartThenCallIdThenArrival) {
    auto late = MakeCall("a", kStart + 1);
    auto earlyB = MakeCall("b", kStart);
    auto earlyA = MakeCall("a", kStart);
    auto earlyAAgain = MakeCall("a", kStart);
    for (const auto& call : {late, earlyB, earlyA, earlyAAgain})
        Post(UM_ADD_CALL, call);
    const auto calls = collector->Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call.get(), earlyA.get());
    EXPECT_EQ(calls[1].call.get(), earlyAAgain.get());
    EXPECT_EQ(calls[2].call.get(), earlyB.get());
    EXPECT_EQ(calls[3].call.get(), late.get());
}

TEST_F(ReplayReportTest, PrintsOneTabSeparatedLinePerCallAndMediaKey) {
    auto call = MakeCall("1-1966@10.0.2.20", kStart);
    call->SetState(STATE_COMPLETED);
    call->SetEndTime(Time(kStart + 8836274));
    call->AddRTPMediaKey("10.0.2.15", 27942, MEDIA_SOURCE_AUDIO, CPayloadMap());
    Post(UM_ADD_CALL, call);
    const auto calls = collector->Calls();

    EXPECT_EQ(Printed([&](std::FILE* out) { PrintCalls(out, calls); }),
              "# calls: 1\n"
              "# call\tprotocol\tcall-id\tstate\tstart\tend\tsource\tdestination\n"
              "call\tSIP\t1-1966@10.0.2.20\tCompleted\t2016-11-26 14:52:59.666393\t"
              "2016-11-26 14:53:08.502667\t10.0.2.15\t10.0.2.20\n");
    EXPECT_EQ(Printed([&](std::FILE* out) { PrintMediaStreams(out, calls); }),
              "# media keys: 1\n"
              "# media\tkey\tkind\tcall-id\n"
              "media\t10.0.2.15:27942\tRTP\t1-1966@10.0.2.20\n"
              "# media streams: 0\n"
              "# stream\tcall-id\tside\tsource\tdestination\tssrc\tcodec\tpackets\tlost"
              "\tmax-delta\tmean-jitter\tmax-jitter\tlistening-r\tlistening-mos"
              "\tconversational-r\tconversational-mos\n"
              "# call quality: 0\n"
              "# quality\tcall-id\toverall\tsignalling\tmedia\n");
}

TEST_F(ReplayReportTest, PrintsRegistrationsByTheirKey) {
    auto registration = MakeCall("reg-1@host", kStart);
    registration->SetSourceID("sip:alice@example.com");
    registration->SetSourceName("Alice");
    registration->SetState(STATE_REGISTERED);
    Post(UM_ADD_REGISTRATION, registration);
    const std::string text =
        Printed([&](std::FILE* out) { PrintRegistrations(out, collector->Registrations()); });
    EXPECT_NE(text.find("registration\tSIP\tsip:alice@example.com\tRegistered\t"
                        "2016-11-26 14:52:59.666393\t-\tAlice\t-\n"),
              std::string::npos)
        << text;
}

// A call the analyzer has let go is kept as its lines: listed as before, in its place, while a
// call still held elsewhere stays whole.
TEST_F(ReplayReportTest, KeepsTheLinesOfACallLetGoInItsPlace) {
    auto held = MakeCall("b-held", kStart);
    auto letGo = MakeCall("a-let-go", kStart);
    auto registration = MakeCall("reg-1@host", kStart + 5);
    registration->SetSourceID("sip:alice@example.com");
    for (const auto& call : {held, letGo}) {
        call->SetState(STATE_COMPLETED);
        call->AddRTPMediaKey("10.0.2.15", 27942, MEDIA_SOURCE_AUDIO, CPayloadMap());
        Post(UM_ADD_CALL, call);
        call->RemoveRTPMediaKeys();
        Post(UM_CALL_SUCCESS, call);
    }
    Post(UM_ADD_REGISTRATION, registration);
    auto print = [&](const ReplaySummaryList& calls, const ReplaySummaryList& registrations) {
        return Printed([&](std::FILE* out) {
            PrintCallSummaries(out, calls);
            PrintRegistrationSummaries(out, registrations);
            PrintMediaStreamSummaries(out, calls, {});
        });
    };
    const std::string whole = Printed([&](std::FILE* out) {
        const auto calls = collector->Calls();
        PrintCalls(out, calls);
        PrintRegistrations(out, collector->Registrations());
        PrintMediaStreams(out, calls);
    });
    EXPECT_EQ(print(collector->CallSummaries(), collector->RegistrationSummaries()), whole);

    EXPECT_EQ(collector->SweepLetGo(), 0u);
    std::weak_ptr<CSipCall> gone = letGo;
    letGo.reset();
    registration.reset();
    EXPECT_EQ(collector->SweepLetGo(), 2u);
    EXPECT_TRUE(gone.expired());
    ASSERT_EQ(collector->Calls().size(), 1u);
    EXPECT_EQ(collector->Calls()[0].call.get(), held.get());
    EXPECT_EQ(print(collector->CallSummaries(), collector->RegistrationSummaries()), whole);
    EXPECT_NE(whole.find("call\tSIP\ta-let-go\tCompleted"), std::string::npos) << whole;
    EXPECT_NE(whole.find("media\t10.0.2.15:27942\tRTP\ta-let-go\n"), std::string::npos) << whole;
}

// A call that said it was over is summarized by the quick sweep as soon as the analyzer lets it
// go, in its place in the lists; one that said nothing of its end waits for the full sweep.
TEST_F(ReplayReportTest, SummarizesACallThatSaidItWasOverOnceLetGo) {
    auto ended = MakeCall("a-ended", kStart);
    auto silent = MakeCall("b-silent", kStart);
    ended->SetState(STATE_COMPLETED);
    Post(UM_ADD_CALL, ended);
    Post(UM_ADD_CALL, silent);
    Post(UM_CALL_SUCCESS, ended);
    const auto print = [&] {
        return Printed(
            [&](std::FILE* out) { PrintCallSummaries(out, collector->CallSummaries()); });
    };
    const std::string whole = print();

    EXPECT_EQ(collector->SweepEnded(), 0u); // still held
    std::weak_ptr<CSipCall> endedGone = ended;
    std::weak_ptr<CSipCall> silentGone = silent;
    ended.reset();
    silent.reset();
    EXPECT_EQ(collector->SweepEnded(), 1u);
    EXPECT_TRUE(endedGone.expired());
    EXPECT_FALSE(silentGone.expired());
    EXPECT_EQ(collector->SweepEnded(), 0u);
    EXPECT_EQ(collector->SweepLetGo(), 1u);
    EXPECT_TRUE(silentGone.expired());
    EXPECT_TRUE(collector->Calls().empty());
    EXPECT_EQ(print(), whole);
    EXPECT_NE(whole.find("a-ended"), std::string::npos) << whole;
    EXPECT_NE(whole.find("b-silent"), std::string::npos) << whole;
}

// The summaries of calls let go live in a file: read back whole (any byte, empty lists), in the
// lists' order whatever the order they were written in, and a record that cannot be read back is
// left out and counted, never printed half.
TEST(ReplaySummaryFileTest, ReadsSummariesBackInTheListsOrder) {
    CReplaySummaryFile file;
    using namespace std::string_literals;
    // Any byte, a NUL among them: the literal's own length keeps the bytes after it.
    const std::string detailTexts = "text with a \0 and \t\n"s;
    const auto summary = [&](int64_t start, std::string id, std::vector<std::string> streams) {
        ReplayCallSummary made;
        made.start = start;
        made.identifier = std::move(id);
        made.line = "call\t" + made.identifier + "\n";
        made.streams = std::move(streams);
        made.quality = made.streams.empty() ? "" : "quality\t" + made.identifier + "\n";
        made.detailTexts = detailTexts;
        return made;
    };
    std::vector<CReplaySummaryFile::Record> records = {
        file.Append(summary(kStart + 2, "late", {"stream\tlate-1\n", "stream\tlate-2\n"})),
        file.Append(summary(kStart, "b", {})),
        file.Append(summary(kStart, "a", {"stream\ta\n"})),
    };
    ASSERT_TRUE(file.IsWhole());
    CReplaySummaryFile::Record broken = records[0];
    broken.identifier = "broken";
    broken.offset += 4;
    records.push_back(broken);

    const ReplaySummaryList list(std::vector<ReplayCallSummary>{summary(kStart + 1, "held", {})},
                                 std::move(records), &file);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list.StreamCount(), 5u); // the broken record still counts its lines
    std::string visited;
    list.ForEach([&](const ReplayCallSummary& read) {
        visited += read.line;
        EXPECT_EQ(read.detailTexts, detailTexts);
        for (const std::string& stream : read.streams)
            visited += stream;
    });
    EXPECT_EQ(visited, "call\ta\nstream\ta\ncall\tb\ncall\theld\ncall\tlate\nstream\tlate-1\n"
                       "stream\tlate-2\n");
    EXPECT_EQ(list.GetUnread(), 1u);
}

TEST(ReplayFieldTest, WireTextCannotBreakTheLineFormat) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "-"},
        {"plain@host", "plain@host"},
        {"tab\there", "tab?here"},
        {"line\r\nbreak", "line??break"},
        {"del\x7f", "del?"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, // UTF-8 stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplayField(c.in), c.out) << c.in;
}

TEST(ReplayTimeTest, FormatsUtcWithMicroseconds) {
    EXPECT_EQ(FormatReplayTime(0), "-");
    EXPECT_EQ(FormatReplayTime(kStart), "2016-11-26 14:52:59.666393");
    EXPECT_EQ(FormatReplayTime(1000000), "1970-01-01 00:00:01.000000");
}

} // namespace
