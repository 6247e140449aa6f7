#include "shell/ReplayCollector.h"

#include "shell/ReplayReport.h"
#include "shell/ReplaySummaryFile.h"

#include "calls/VoIPCall.h"
#include "core/ViewMessages.h"
#include "media/RTP_Media_Channel.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

bool IsRegistrationMessage(unsigned id) {
    switch (id) {
    case UM_ADD_REGISTRATION:
    case UM_UPDATE_REGISTRATION:
    case UM_REGISTRATION_COMPLETE:
    case UM_REGISTRATION_ERROR:
    case UM_CLEAR_REGISTRATION:
    case UM_DELETE_REGISTRATION:
        return true;
    default:
        return false;
    }
}

bool IsCallMessage(unsigned id) {
    switch (id) {
    case UM_ADD_CALL:
    case UM_UPDATE_CALL:
    case UM_CALL_SUCCESS:
    case UM_CALL_ERROR:
    case UM_DELETE_CALL:
    case UM_DELETE_WATCH:
    case UM_DELETE_ERROR:
        return true;
    default:
        return IsRegistrationMessage(id);
    }
}

// How many times SweepEnded looks at a call that said it was over.
constexpr unsigned kEndedLooks = 50;

// The analyzer lets a call go soon after it says the call is over.
bool IsEndMessage(unsigned id) {
    switch (id) {
    case UM_CALL_SUCCESS:
    case UM_CALL_ERROR:
    case UM_REGISTRATION_COMPLETE:
    case UM_REGISTRATION_ERROR:
        return true;
    default:
        return false;
    }
}

// The keys read from a call are the snapshot's own: a key not kept yet moves in without a
// copy. They come sorted, so a first snapshot goes in at the end, without a search.
void KeepKeys(std::set<std::string>& kept, std::vector<std::string> keys) {
    for (std::string& key : keys)
        kept.insert(kept.end(), std::move(key));
}

int64_t StartKey(const CVoIPCall& call) {
    const int64_t stamp = call.GetStartMicroseconds();
    return stamp != 0 ? stamp : call.GetStartTime() * 1000000;
}

} // namespace

CReplayCollector::CReplayCollector() : m_summaryFile(std::make_unique<CReplaySummaryFile>()) {}
CReplayCollector::~CReplayCollector() = default;

void CReplayCollector::Deliver(ViewMessage message) {
    std::shared_ptr<CVoIPCall> call =
        IsCallMessage(message.id) ? message.Object<CVoIPCall>() : nullptr;
    const uint32_t keyEntries = call ? call->GetMediaKeyEntries() : 0;
    {
        std::lock_guard lock(m_lock);
        ++m_counts[message.id];
        if (message.id == UM_ADD_ROGUE_AUDIO || message.id == UM_ADD_ROGUE_VIDEO) {
            if (auto stream = message.Object<CRTP_Media_Channel>())
                m_rogues.push_back(std::move(stream));
            return;
        }
        if (!call)
            return;
        auto [found, added] = m_entries.try_emplace(call.get());
        ReplayCallEntry& entry = found->second;
        if (added) {
            entry.call = call;
            entry.arrival = m_arrivals++;
        }
        entry.registration = entry.registration || IsRegistrationMessage(message.id);
        if (IsEndMessage(message.id))
            m_ended.push_back({call.get(), 0});
        // Most messages of a call come with the keys it had at the one before.
        if (entry.keysRead && entry.keyEntries == keyEntries)
            return;
    }
    // The keys are read outside the lock, as the call takes its own lock for them. The entry
    // stays: the call is held here, so no sweep lets it go.
    std::vector<std::string> rtp = call->GetRTPMediaKeys();
    std::vector<std::string> rtcp = call->GetRTCPMediaKeys();
    std::lock_guard lock(m_lock);
    const auto found = m_entries.find(call.get());
    if (found == m_entries.end())
        return;
    ReplayCallEntry& entry = found->second;
    KeepKeys(entry.rtpKeys, std::move(rtp));
    KeepKeys(entry.rtcpKeys, std::move(rtcp));
    entry.keysRead = true;
    entry.keyEntries = keyEntries;
}

size_t CReplayCollector::SweepLetGo() {
    std::vector<ReplayCallEntry> letGo;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second.call.use_count() == 1) {
                letGo.push_back(std::move(it->second));
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    return Summarize(std::move(letGo));
}

size_t CReplayCollector::SweepEnded() {
    std::vector<ReplayCallEntry> letGo;
    {
        std::lock_guard lock(m_lock);
        auto kept = m_ended.begin();
        for (EndedCall ended : m_ended) {
            const auto found = m_entries.find(ended.call);
            if (found == m_entries.end())
                continue; // already summarized
            if (found->second.call.use_count() == 1) {
                letGo.push_back(std::move(found->second));
                m_entries.erase(found);
            } else if (++ended.looks < kEndedLooks) {
                *kept++ = ended;
            }
            // A call still held after that many looks (a registration until it expires) is
            // left to the full sweep, so that calls held long cost no look every few
            // milliseconds.
        }
        m_ended.erase(kept, m_ended.end());
    }
    return Summarize(std::move(letGo));
}

size_t CReplayCollector::Summarize(std::vector<ReplayCallEntry> letGo) {
    if (letGo.empty())
        return 0;
    // Nothing else refers to these calls, so they are read outside the lock.
    std::vector<ReplayCallSummary> summaries;
    summaries.reserve(letGo.size());
    for (ReplayCallEntry& entry : letGo) {
        KeepKeys(entry.rtpKeys, entry.call->GetRTPMediaKeys());
        KeepKeys(entry.rtcpKeys, entry.call->GetRTCPMediaKeys());
        summaries.push_back(SummarizeCall(entry, m_detailTexts));
    }
    std::lock_guard lock(m_lock);
    for (const ReplayCallSummary& summary : summaries)
        m_summaries.Add(m_summaryFile->Append(summary));
    return letGo.size();
}

std::vector<ReplayCallEntry> CReplayCollector::Sorted(bool registrations) const {
    std::vector<ReplayCallEntry> entries;
    {
        std::lock_guard lock(m_lock);
        for (const auto& [address, entry] : m_entries) {
            const bool registration = entry.registration || entry.call->IsRegistration();
            if (registration == registrations)
                entries.push_back(entry);
        }
    }
    // A call that posts nothing after its start (a Skinny call) still holds the keys it was
    // given; the call takes its own lock for them, so they are read outside ours.
    for (ReplayCallEntry& entry : entries) {
        KeepKeys(entry.rtpKeys, entry.call->GetRTPMediaKeys());
        KeepKeys(entry.rtcpKeys, entry.call->GetRTCPMediaKeys());
    }
    // Keys are built once per entry: the identifier is text the call makes on request.
    std::vector<std::tuple<int64_t, std::string, uint64_t, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CVoIPCall& call = *entries[i].call;
        keys.emplace_back(StartKey(call), call.GetCallIdentifierText(), entries[i].arrival, i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<ReplayCallEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(entries[std::get<3>(key)]));
    return sorted;
}

std::vector<ReplayCallEntry> CReplayCollector::Calls() const {
    return Sorted(false);
}

std::vector<ReplayCallEntry> CReplayCollector::Registrations() const {
    return Sorted(true);
}

ReplaySummaryList CReplayCollector::Summaries(bool registrations) const {
    std::vector<ReplayCallSummary> held;
    for (const ReplayCallEntry& entry : Sorted(registrations))
        held.push_back(SummarizeCall(entry, m_detailTexts));
    std::vector<CReplaySummaryFile::Record> written;
    {
        std::lock_guard lock(m_lock);
        written = m_summaries.Records(registrations);
    }
    return ReplaySummaryList(std::move(held), std::move(written), m_summaryFile.get());
}

ReplaySummaryList CReplayCollector::CallSummaries() const {
    return Summaries(false);
}

ReplaySummaryList CReplayCollector::RegistrationSummaries() const {
    return Summaries(true);
}

bool CReplayCollector::SummariesWhole() const {
    std::lock_guard lock(m_lock);
    return m_summaryFile->IsWhole();
}

std::vector<std::shared_ptr<CRTP_Media_Channel>> CReplayCollector::RogueStreams() const {
    std::vector<std::shared_ptr<CRTP_Media_Channel>> streams;
    {
        std::lock_guard lock(m_lock);
        streams = m_rogues;
    }
    const auto key = [](const CRTP_Media_Channel& stream) {
        return std::tie(stream.mediaAddress, stream.mediaPort, stream.destAddress, stream.destPort,
                        stream.firstPacketTime);
    };
    std::stable_sort(streams.begin(), streams.end(),
                     [&](const auto& a, const auto& b) { return key(*a) < key(*b); });
    return streams;
}

uint64_t CReplayCollector::Count(unsigned id) const {
    std::lock_guard lock(m_lock);
    const auto found = m_counts.find(id);
    return found == m_counts.end() ? 0 : found->second;
}
