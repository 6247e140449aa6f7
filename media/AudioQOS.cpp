#include "media/AudioQOS.h"

#include "calls/QualityRollup.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "media/AlarmThresholds.h"
#include "media/RTP_Media_Channel.h"

#include <arpa/inet.h>

#include <cstring>
#include <utility>

namespace {

struct CodecPair {
    int audioType;
    int libraryCodec;
};

constexpr CodecPair kCodecMap[] = {
    {0, 0},    {130, 0},  {3, 16},   {4, 2},    {137, 2},  {8, 21},   {132, 21}, {9, 37},
    {134, 37}, {15, 6},   {18, 8},   {156, 8},  {157, 8},  {131, 68}, {133, 70}, {135, 38},
    {136, 39}, {138, 4},  {139, 24}, {140, 24}, {141, 25}, {142, 26}, {143, 27}, {145, 58},
    {153, 58}, {146, 65}, {147, 64}, {148, 63}, {149, 62}, {150, 61}, {151, 60}, {152, 59},
    {155, 10}, {160, 66}, {161, 66}, {162, 67},
};

// The four octets of a dotted address; zeros when the text is not one.
void PutAddress(const std::string& text, uint8_t* out) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1)
        std::memcpy(out, &address.s_addr, 4);
}

} // namespace

CAudioQOS::~CAudioQOS() {
    CloseQOS();
}

int CAudioQOS::MapCodec(int audioType) {
    for (const auto& pair : kCodecMap) {
        if (pair.audioType == audioType)
            return pair.libraryCodec;
    }
    return -1;
}

int CAudioQOS::CreateStream(const std::string& sourceAddress, int sourcePort,
                            const std::string& destAddress, int destPort, uint32_t ssrc,
                            int adapter, int audioType, int rogue) {
    Guard guard(*this);
    if (ActiveLocked())
        return 1;
    ClearFiguresLocked();
    // The library keeps what it needs of the endpoints and the jitter buffer.
    VQmonEndpointDesc endpoint{};
    PutAddress(sourceAddress, endpoint.sourceAddress);
    PutAddress(destAddress, endpoint.destAddress);
    endpoint.sourcePort = static_cast<uint16_t>(sourcePort);
    endpoint.destPort = static_cast<uint16_t>(destPort);
    endpoint.ssrc = ssrc;

    VQmonJitterBufferDesc jitterBuffer{};
    jitterBuffer.mode = static_cast<uint32_t>(Configuration.GetJitterBufferMode());
    if (jitterBuffer.mode == VQMON_JB_FIXED) {
        jitterBuffer.minDelay = 0;
        jitterBuffer.nominalDelay =
            static_cast<uint16_t>(Configuration.GetJitterBufferFixedNominalValue());
        jitterBuffer.maxDelay = static_cast<uint16_t>(Configuration.GetJitterBufferMaxPackets());
    } else {
        jitterBuffer.minDelay = static_cast<uint16_t>(Configuration.GetJitterBufferMinValue());
        jitterBuffer.nominalDelay =
            static_cast<uint16_t>(Configuration.GetJitterBufferNominalValue());
        jitterBuffer.maxDelay = static_cast<uint16_t>(Configuration.GetJitterBufferMaxValue());
    }

    m_audioType = audioType;
    m_rogue = rogue;
    m_ssrc = ssrc;
    m_libraryCodec = MapCodec(audioType);
    if (m_libraryCodec == -1) {
        LogWarning("AudioQOS: Unknown VQMon stream type for %s:%d to %s:%d on adapter %d for "
                   "audio type %d with SSRC %u %s",
                   sourceAddress.c_str(), sourcePort, destAddress.c_str(), destPort, adapter,
                   audioType, ssrc, RogueText());
        return 0;
    }
    m_handle = VQmonSAVoiceStreamCreateByEndpointDesc(&endpoint, m_libraryCodec, &jitterBuffer, 0);
    if (m_handle == 0) {
        LogWarning("AudioQOS: Unable to create VQMon stream for %s:%5d to %s:%5d on adapter %d "
                   "for audio type %2d with SSRC %10u %s",
                   sourceAddress.c_str(), sourcePort, destAddress.c_str(), destPort, adapter,
                   audioType, ssrc, RogueText());
        return 0;
    }

    m_g107Options = {};
    m_g107Params = {};
    if (VQmonSAVoiceStreamGetLocalG107Params(m_handle, &m_g107Options, &m_g107Params) != 0) {
        LogWarning("AudioQOS: Unable to get VQMon G.107 parameters, one way latency input cannot "
                   "be made.");
    } else {
        // The option is the estimated one-way delay; the library takes the round trip.
        m_g107Params.roundTripDelay =
            static_cast<uint16_t>(2 * Configuration.GetConversationalDelayFactor());
        if (VQmonSAVoiceStreamSetLocalG107Params(m_handle, &m_g107Options, &m_g107Params) != 0)
            LogWarning("AudioQOS: Unable to update VQMon G.107 parameters with one way latency "
                       "value for %s:%5d to %s:%5d on adapter %d for audio type %2d with SSRC "
                       "%10u %s",
                       sourceAddress.c_str(), sourcePort, destAddress.c_str(), destPort, adapter,
                       audioType, ssrc, RogueText());
    }
    m_created = 1;
    NoteLibraryLines();
    BumpCounter(InstanceCounter::AudioQosChannelsOpen);
    return 1;
}

void CAudioQOS::FetchAhead() const {
    const auto* start = static_cast<const char*>(m_libraryStart.load(std::memory_order_relaxed));
    if (start == nullptr)
        return;
    // Every datagram asks for these lines (a library stream spans some ten): one prefetch each,
    // without a loop's count and test around each.
    uint32_t lines = m_libraryLines.load(std::memory_order_relaxed);
    for (; lines > 12; --lines)
        __builtin_prefetch(start + 64 * (lines - 1));
    switch (lines) {
    case 12:
        __builtin_prefetch(start + 64 * 11);
        [[fallthrough]];
    case 11:
        __builtin_prefetch(start + 64 * 10);
        [[fallthrough]];
    case 10:
        __builtin_prefetch(start + 64 * 9);
        [[fallthrough]];
    case 9:
        __builtin_prefetch(start + 64 * 8);
        [[fallthrough]];
    case 8:
        __builtin_prefetch(start + 64 * 7);
        [[fallthrough]];
    case 7:
        __builtin_prefetch(start + 64 * 6);
        [[fallthrough]];
    case 6:
        __builtin_prefetch(start + 64 * 5);
        [[fallthrough]];
    case 5:
        __builtin_prefetch(start + 64 * 4);
        [[fallthrough]];
    case 4:
        __builtin_prefetch(start + 64 * 3);
        [[fallthrough]];
    case 3:
        __builtin_prefetch(start + 64 * 2);
        [[fallthrough]];
    case 2:
        __builtin_prefetch(start + 64);
        [[fallthrough]];
    case 1:
        __builtin_prefetch(start);
        break;
    default:
        break;
    }
}

void CAudioQOS::NoteLibraryLines() {
    const void* start = nullptr;
    uint32_t bytes = 0;
    if (m_handle != 0)
        VQmonSAVoiceStreamLines(m_handle, &start, &bytes);
    m_libraryStart.store(start, std::memory_order_relaxed);
    m_libraryLines.store((bytes + 63) / 64, std::memory_order_relaxed);
}

void CAudioQOS::ClearFigures() {
    Guard guard(*this);
    if (!ActiveLocked())
        ClearFiguresLocked();
}

void CAudioQOS::ClearFiguresLocked() {
    // A stream restarted for a new SSRC or source starts its figures afresh: the last source's
    // quality must not stand for the new one's.
    m_packetCount = 0;
    m_error = 0;
    m_figuresFresh = false;
    m_metrics = {};
    m_packets = {};
}

int CAudioQOS::AudioPacketReceived(const CRTP_Media_Channel* channel, uint32_t arrivalOffset,
                                   uint16_t sequence, uint32_t timestamp, uint8_t frames,
                                   const CClock_Time& arrivalTime, uint8_t flags) {
    // A stopped stream takes nothing; the flag is read before the lock, as the feed reads it.
    if (channel != nullptr && channel->Get_Stop() != 0)
        return 0;
    return TakePacket(arrivalOffset, sequence, timestamp, frames, arrivalTime.GetTime(), flags);
}

int CAudioQOS::TakeWaiting(uint32_t arrivalOffset, uint16_t sequence, uint32_t timestamp,
                           uint8_t frames, int64_t arrivalTime, uint8_t flags) {
    Guard guard(*this);
    return TakeLocked(arrivalOffset, sequence, timestamp, frames, arrivalTime, flags);
}

void CAudioQOS::RefuseLocked(int16_t code) {
    LogError("AudioQOS:AudioPacketReceived -  Unable to add packet to the QOS metrics. SSRC = "
             "%10u, Error code = %d, Vantora Type = %d %s",
             m_ssrc, code, m_audioType, RogueText());
    m_error = 1;
}

int CAudioQOS::CloseQOS() {
    Guard guard(*this);
    m_libraryStart.store(nullptr, std::memory_order_relaxed);
    if (!ActiveLocked()) {
        m_created = 0;
        m_handle = 0;
        return 1;
    }
    m_created = 0;
    int16_t code = VQmonSAVoiceStreamTerminate(m_handle, 0);
    if (code != 0) {
        LogError("AudioQOS:CloseQOS - Unable to terminate the stream. SSRC = %10u, Error code = "
                 "%d, Vantora Type = %d %s",
                 m_ssrc, code, m_audioType, RogueText());
        m_handle = 0;
        return 0;
    }
    code = VQmonSAVoiceStreamDestroy(m_handle);
    m_handle = 0;
    if (code != 0) {
        LogError("AudioQOS:CloseQOS - Unable to destroy the stream. SSRC = %10u, Error code = %d, "
                 "Vantora Type = %d %s",
                 m_ssrc, code, m_audioType, RogueText());
        return 0;
    }
    BumpCounter(InstanceCounter::AudioQosChannelsOpen, -1);
    return 1;
}

void CAudioQOS::SwapStream(CAudioQOS& other) {
    if (&other == this)
        return;
    {
        CAudioQOS& first = this < &other ? *this : other;
        CAudioQOS& second = this < &other ? other : *this;
        Guard firstGuard(first);
        Guard secondGuard(second);
        std::swap(m_ssrc, other.m_ssrc);
        std::swap(m_packetCount, other.m_packetCount);
        std::swap(m_audioType, other.m_audioType);
        std::swap(m_handle, other.m_handle);
        std::swap(m_figuresFresh, other.m_figuresFresh);
        std::swap(m_lastPacketTime, other.m_lastPacketTime);
        std::swap(m_libraryCodec, other.m_libraryCodec);
        std::swap(m_created, other.m_created);
        std::swap(m_error, other.m_error);
        std::swap(m_rogue, other.m_rogue);
        const void* start = m_libraryStart.load(std::memory_order_relaxed);
        m_libraryStart.store(other.m_libraryStart.load(std::memory_order_relaxed),
                             std::memory_order_relaxed);
        other.m_libraryStart.store(start, std::memory_order_relaxed);
        const uint32_t lines = m_libraryLines.load(std::memory_order_relaxed);
        m_libraryLines.store(other.m_libraryLines.load(std::memory_order_relaxed),
                             std::memory_order_relaxed);
        other.m_libraryLines.store(lines, std::memory_order_relaxed);
        std::swap(m_metrics, other.m_metrics);
        std::swap(m_packets, other.m_packets);
        std::swap(m_g107Options, other.m_g107Options);
        std::swap(m_g107Params, other.m_g107Params);
    }
    // Each series takes its own lock.
    m_listeningR.SwapSeries(other.m_listeningR);
    m_listeningMos.SwapSeries(other.m_listeningMos);
    m_conversationalR.SwapSeries(other.m_conversationalR);
    m_conversationalMos.SwapSeries(other.m_conversationalMos);
}

bool CAudioQOS::UpdateLocked() {
    // The call's end reads a stream twice in a row (its score, then its stop): the second read
    // would fetch what the first did. A library that was shut down answers as before.
    if (m_figuresFresh && IsVoiceQualityAvailable())
        return true;
    uint32_t status = 0;
    int16_t code = VQmonSAVoiceStreamUpdateMetrics(m_handle, &status);
    if (code != 0) {
        LogError("AudioQOS:GetQOSInfo - Unable to update the QOS metrics. SSRC = %10u, Error code "
                 "= %d, Vantora Type = %d %s",
                 m_ssrc, code, m_audioType, RogueText());
        m_error = 1;
        return false;
    }
    // Only the scores and the packet block are read back; the other blocks are asked for and let
    // go, so that each stream does not carry them.
    VQmonCodecProperties codec{};
    VQmonBurstMetrics bursts{};
    VQmonDelayMetrics delays{};
    VQmonJitterMetrics jitter{};
    VQmonEModelTerms terms{};
    code = VQmonSAVoiceStreamGetPropertiesEx(m_handle, &m_metrics, &m_packets, &codec, &bursts,
                                             &delays, &jitter, &terms);
    if (code != 0) {
        LogError("AudioQOS:GetQOSInfo - Unable to query the QOS metrics. SSRC = %10u, Error code "
                 "= %d, Vantora Type = %d %s",
                 m_ssrc, code, m_audioType, RogueText());
        m_error = 1;
        return false;
    }
    m_figuresFresh = true;
    return true;
}

bool CAudioQOS::GetQOSInfo(VQmonStreamMetrics& out) {
    Guard guard(*this);
    if (!ActiveLocked() || m_error != 0) {
        out = m_metrics;
        return m_packetCount > 0;
    }
    out = {};
    if (!UpdateLocked())
        return false;
    m_listeningR.AddSample(m_metrics.listeningR, m_lastPacketTime,
                           g_AlarmThresholds.IsEnabled(AlarmRow::RFactor) ? 1 : 0);
    m_listeningMos.AddSample(m_metrics.listeningMos / 256.0, m_lastPacketTime,
                             g_AlarmThresholds.IsEnabled(AlarmRow::MOS) ? 1 : 0);
    m_conversationalR.AddSample(m_metrics.conversationalR, m_lastPacketTime, 0);
    m_conversationalMos.AddSample(m_metrics.conversationalMos / 256.0, m_lastPacketTime, 0);
    out = m_metrics;
    return m_packetCount > 0;
}

bool CAudioQOS::PeekQOSInfo(VQmonStreamMetrics& out) {
    Guard guard(*this);
    if (ActiveLocked() && m_error == 0 && m_packetCount > 0 && !UpdateLocked())
        return false;
    out = m_metrics;
    return m_packetCount > 0;
}

void CAudioQOS::SetG107Params(uint16_t roundTripMs) {
    Guard guard(*this);
    if (!ActiveLocked() || m_error != 0)
        return;
    VQmonG107Options options{};
    VQmonG107Params params{};
    if (VQmonSAVoiceStreamGetLocalG107Params(m_handle, &options, &params) != 0) {
        LogWarning("AudioQOS: Unable to get VQMon G.107 parameters for stream %08x", m_handle);
        return;
    }
    params.roundTripDelay = roundTripMs;
    m_figuresFresh = false;
    if (VQmonSAVoiceStreamSetLocalG107Params(m_handle, &options, &params) != 0) {
        LogWarning("AudioQOS: Unable to set VQMon G.107 parameters for stream %08x", m_handle);
        return;
    }
    m_g107Options = options;
    m_g107Params = params;
}

bool CAudioQOS::GetG107Params(VQmonG107Params& out) {
    Guard guard(*this);
    if (ActiveLocked() && m_error == 0 &&
        VQmonSAVoiceStreamGetLocalG107Params(m_handle, &m_g107Options, &m_g107Params) != 0) {
        LogWarning("AudioQOS: Unable to get VQMon G.107 parameters for stream %08x", m_handle);
        return false;
    }
    if (m_packetCount == 0)
        return false;
    out = m_g107Params;
    return true;
}

bool CAudioQOS::GetVoiceQualityBlock(VQmonPacketMetrics& out) {
    Guard guard(*this);
    if (m_packetCount == 0)
        return false;
    out = m_packets;
    return true;
}

bool CAudioQOS::IsActive() {
    Guard guard(*this);
    return ActiveLocked();
}

bool CAudioQOS::HasError() {
    Guard guard(*this);
    return m_error != 0;
}

void CAudioQOS::SetError() {
    Guard guard(*this);
    m_error = 1;
}

uint32_t CAudioQOS::GetPacketCount() {
    Guard guard(*this);
    return m_packetCount;
}

uint32_t CAudioQOS::GetStreamHandle() {
    Guard guard(*this);
    return m_handle;
}

int CAudioQOS::GetAudioType() {
    Guard guard(*this);
    return m_audioType;
}

int64_t GetVoiceQualityStreamCount() {
    return ReadCounter(InstanceCounter::AudioQosChannelsOpen);
}

bool StartVoiceQuality() {
    const VQmonInitParams params{VQMON_DEFAULT_MAX_STREAMS, 0, {0, 0}};
    const int16_t code = VQmonSAInitializeEx(1000000, 0, &params);
    const bool available = code == VQMON_OK || code == VQMON_ERR_ALREADY_INITIALISED;
    if (!available)
        LogError("Unable to initialize the voice quality library (error %d): calls will be rated "
                 "without voice quality values.",
                 code);
    SetVoiceQualityAvailable(available);
    return available;
}

int16_t InitializeVoiceQuality(int regionCode) {
    VQmonSACleanup();
    const VQmonInitParams params{
        VQMON_DEFAULT_MAX_STREAMS, static_cast<uint32_t>(regionCode), {0, 0}};
    const int16_t code = VQmonSAInitializeEx(1000000, 0, &params);
    SetVoiceQualityAvailable(code == VQMON_OK);
    return code;
}

void StopVoiceQuality() {
    SetVoiceQualityAvailable(false);
    VQmonSACleanup();
}
