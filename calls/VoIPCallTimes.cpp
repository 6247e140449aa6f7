// The phase stamps of a call and the intervals between them.

#include "calls/VoIPCall.h"

#include "calls/NetworkMetrics.h"

#include <algorithm>

namespace {

// Microseconds as a span text, never negative.
std::string SpanText(int64_t a, int64_t b) {
    CClock_Time span;
    span.SetDifference(a, b);
    return span.FormatSpan();
}

// The span in milliseconds with its fraction: the Network Monitor shows the means of response
// and teardown times in milliseconds, and most of them are well under a second.
double MillisecondsBetween(const CClock_Time& a, const CClock_Time& b) {
    CClock_Time span;
    span.SetDifference(a.GetTime(), b.GetTime());
    return static_cast<double>(span.GetTime()) / 1000;
}

} // namespace

void CVoIPCall::SetStartTime(CClock_Time time) {
    if (m_stamps[STAMP_START].GetTime() != 0)
        return;
    m_stamps[STAMP_START] = time;
    SetStartTimeSeconds(time.GetSeconds());
}

int64_t CVoIPCall::GetStartMicroseconds() const {
    if (const int64_t start = m_stamps[STAMP_START].GetTime(); start != 0)
        return start;
    return GetFirstPacketTime().GetTime();
}

void CVoIPCall::SetInitialResponseTime(CClock_Time time) {
    if (m_stamps[STAMP_INITIAL_RESPONSE].GetTime() != 0)
        return;
    m_stamps[STAMP_INITIAL_RESPONSE] = time;
    if (m_stamps[STAMP_START].GetTime() != 0)
        NetworkMetricSeries(NetworkMetric::InitialResponseTime)
            .AddSample(MillisecondsBetween(time, m_stamps[STAMP_START]));
}

void CVoIPCall::SetRingingTime(CClock_Time time) {
    if (m_stamps[STAMP_RINGING].GetTime() == 0)
        m_stamps[STAMP_RINGING] = time;
}

void CVoIPCall::SetAnswerTime(CClock_Time time) {
    if (m_stamps[STAMP_ANSWER].GetTime() != 0)
        return;
    m_stamps[STAMP_ANSWER] = time;
    m_answerTime = TimeOrNow(time);
}

void CVoIPCall::SetConnectedTime(CClock_Time time) {
    if (m_stamps[STAMP_CONNECTED].GetTime() == 0)
        m_stamps[STAMP_CONNECTED] = time;
    DeleteConnectTimer();
}

void CVoIPCall::SetReopenTime(CClock_Time time) {
    m_answerTime = time.GetSeconds();
}

void CVoIPCall::SetDisconnectTime(CClock_Time time, int terminator) {
    if (m_stamps[STAMP_DISCONNECT].GetTime() != 0)
        return;
    m_stamps[STAMP_DISCONNECT] = time;
    m_terminator.store(terminator, std::memory_order_relaxed);
    m_disconnectTime = TimeOrNow(time);
}

void CVoIPCall::SetEndTime(CClock_Time time) {
    if (m_stamps[STAMP_END].GetTime() != 0)
        return;
    m_stamps[STAMP_END] = time;
    if (m_stamps[STAMP_DISCONNECT].GetTime() != 0)
        NetworkMetricSeries(NetworkMetric::TeardownTime)
            .AddSample(MillisecondsBetween(time, m_stamps[STAMP_DISCONNECT]));
}

void CVoIPCall::SetFirstMediaTime(Stamp stamp, CClock_Time time) {
    if (stamp < STAMP_FIRST_SOURCE_AUDIO || stamp >= kStampCount)
        return;
    if (m_stamps[stamp].GetTime() == 0)
        m_stamps[stamp] = time;
}

int64_t CVoIPCall::Interval(Stamp from, Stamp to) const {
    const int64_t start = m_stamps[from].GetTime();
    const int64_t end = m_stamps[to].GetTime();
    if (start == 0 || end == 0)
        return -1;
    return end - start;
}

int64_t CVoIPCall::GetInitialResponseTime() const {
    return Interval(STAMP_START, STAMP_INITIAL_RESPONSE);
}
int64_t CVoIPCall::GetRingingDelay() const {
    return Interval(STAMP_START, STAMP_RINGING);
}
int64_t CVoIPCall::GetRingDuration() const {
    return Interval(STAMP_RINGING, STAMP_ANSWER);
}
int64_t CVoIPCall::GetAnswerDelay() const {
    return Interval(STAMP_START, STAMP_ANSWER);
}
int64_t CVoIPCall::GetTimeToConnect() const {
    return Interval(STAMP_START, STAMP_CONNECTED);
}
int64_t CVoIPCall::GetTeardownTime() const {
    return Interval(STAMP_DISCONNECT, STAMP_END);
}
int64_t CVoIPCall::GetConnectedDuration() const {
    return Interval(STAMP_CONNECTED, STAMP_END);
}
int64_t CVoIPCall::GetEndToEndTime() const {
    return Interval(STAMP_START, STAMP_END);
}

const std::string& CVoIPCall::KeptText(Text text) const {
    static const std::string kNone;
    return m_texts ? m_texts->intervals[text] : kNone;
}

const std::string& CVoIPCall::IntervalText(Text text, Stamp from, Stamp to) {
    const std::string& kept = KeptText(text);
    if (!kept.empty() || m_stamps[from].GetTime() == 0 || m_stamps[to].GetTime() == 0)
        return kept;
    std::string& cache = TextCache(text);
    cache = SpanText(m_stamps[to].GetTime(), m_stamps[from].GetTime());
    return cache;
}

const std::string& CVoIPCall::GetInitialResponseTimeText() {
    return IntervalText(TEXT_INITIAL_RESPONSE, STAMP_START, STAMP_INITIAL_RESPONSE);
}
const std::string& CVoIPCall::GetRingingDelayText() {
    return IntervalText(TEXT_RINGING_DELAY, STAMP_START, STAMP_RINGING);
}
const std::string& CVoIPCall::GetRingDurationText() {
    return IntervalText(TEXT_RING_DURATION, STAMP_RINGING, STAMP_ANSWER);
}
const std::string& CVoIPCall::GetAnswerDelayText() {
    return IntervalText(TEXT_ANSWER_DELAY, STAMP_START, STAMP_ANSWER);
}
const std::string& CVoIPCall::GetTimeToConnectText() {
    return IntervalText(TEXT_TIME_TO_CONNECT, STAMP_START, STAMP_CONNECTED);
}
const std::string& CVoIPCall::GetTeardownTimeText() {
    return IntervalText(TEXT_TEARDOWN, STAMP_DISCONNECT, STAMP_END);
}
const std::string& CVoIPCall::GetConnectedDurationText() {
    return IntervalText(TEXT_CONNECTED_DURATION, STAMP_CONNECTED, STAMP_END);
}
const std::string& CVoIPCall::GetEndToEndTimeText() {
    return IntervalText(TEXT_END_TO_END, STAMP_START, STAMP_END);
}
const std::string& CVoIPCall::GetMediaDelayText1() {
    return IntervalText(TEXT_MEDIA_DELAY_1, STAMP_CONNECTED, STAMP_FIRST_SOURCE_AUDIO);
}
const std::string& CVoIPCall::GetMediaDelayText2() {
    return IntervalText(TEXT_MEDIA_DELAY_2, STAMP_CONNECTED, STAMP_FIRST_SOURCE_VIDEO);
}
const std::string& CVoIPCall::GetMediaDelayText3() {
    return IntervalText(TEXT_MEDIA_DELAY_3, STAMP_CONNECTED, STAMP_FIRST_DEST_AUDIO);
}
const std::string& CVoIPCall::GetMediaDelayText4() {
    return IntervalText(TEXT_MEDIA_DELAY_4, STAMP_CONNECTED, STAMP_FIRST_DEST_VIDEO);
}

const std::string& CVoIPCall::GetSignallingTimeText() {
    const std::string& kept = KeptText(TEXT_SIGNALLING);
    if (!kept.empty())
        return kept;
    const int64_t start = m_stamps[STAMP_START].GetTime();
    const int64_t ringing = m_stamps[STAMP_RINGING].GetTime();
    const int64_t answer = m_stamps[STAMP_ANSWER].GetTime();
    const int64_t connected = m_stamps[STAMP_CONNECTED].GetTime();
    const int64_t disconnect = m_stamps[STAMP_DISCONNECT].GetTime();
    const int64_t end = m_stamps[STAMP_END].GetTime();
    int64_t value = 0;
    if (m_protocol == PROTOCOL_SIP || m_protocol == PROTOCOL_SKINNY) {
        if (start == 0 || ringing == 0 || answer == 0 || connected == 0 || end == 0)
            return kept;
        // The time to connect less the ring duration.
        value = (end - start) - (end - connected) - (answer - ringing);
    } else if (m_protocol == PROTOCOL_H323) {
        if (start == 0 || connected == 0 || disconnect == 0 || end == 0)
            return kept;
        value = (connected - start) + (end - disconnect);
    } else {
        return kept;
    }
    std::string& cache = TextCache(TEXT_SIGNALLING);
    cache = SpanText(value, 0);
    return cache;
}

int64_t CVoIPCall::GetDuration() {
    int64_t duration = 0;
    if (m_disconnectTime > 0 && m_answerTime > 0) {
        duration = m_disconnectTime - m_answerTime;
    } else if (IsReplayed()) {
        // The capture's times alone: an answered call still up counts to the last frame read
        // (or to its end, when it ended without a disconnect); one never answered has none.
        if (m_answerTime > 0) {
            const int64_t to = GetEndTime() > 0 ? GetEndTime() : CurrentSeconds();
            duration = std::max<int64_t>(to - m_answerTime, 0);
        }
    } else {
        if (GetStartTime() > 0 && GetEndTime() > 0)
            duration = GetEndTime() - GetStartTime();
        else if (GetStartTime() > 0)
            duration = CurrentSeconds() - GetStartTime();
    }
    return duration;
}
