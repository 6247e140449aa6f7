#include "media/RTPAnalyzer.h"

#include "calls/AddressList.h"
#include "calls/QualityRollup.h"
#include "calls/VoIPCall.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/UDPLayer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "core/TrafficLog.h"
#include "media/AlarmThresholds.h"
#include "media/CallMediaChannels.h"
#include "media/CodecNames.h"
#include "media/DTMFEvent.h"
#include "media/FinishedStream.h"
#include "media/PerfectVQMon.h"
#include "media/RTPFraming.h"
#include "media/RTP_Duplicate_Channel_List.h"
#include "media/RTP_Media_Channel.h"
#include "media/RogueStreams.h"
#include "media/StreamMeasurements.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace {

constexpr int kRtpHeaderBytes = 12;
constexpr int kDTMFPacketBytes = 16;
constexpr uint64_t kFlowRowLimit = 100;
constexpr uint64_t kDeadAfterPackets = 10;
constexpr uint8_t kRestartPayloadType = 126;
constexpr int kH323DynamicKey = 163;

// The codec the flow's descriptor gave its payload type, kept as long as neither the descriptor
// nor its map changes: a datagram then neither locks the map nor walks it. Cleared where the
// flow takes a descriptor, so that it only ever speaks of the descriptor the flow holds (a new
// one at a freed one's address is never taken for it). A payload type of -1: nothing kept.
struct CodecMemo {
    uint32_t changes = 0;
    int16_t payloadType = -1;
    int32_t codec = -1;
};

// The flow's call and the call's stream as the flow's last datagrams found them: a datagram of
// a known stream then reaches its channel without asking the flow for its users, the call for
// its media and the media for the channel, each a cache miss waiting for the one before it.
// The call is the one that was the flow's first user when the flow's count of user changes
// was `userChanges`; while the count stays, the call is still that user, alive, and no call
// made later at its address can be taken for it. A call's channel of one media type stays the
// same while the call lives, so the stream holds as long as the call and the media type do.
// The call's protocol, which its constructor sets for good, is kept beside it: a datagram then
// reads no line of the call for it. So is whether the flow comes from the call's source IP
// (FromCallSource), with the call's count of source changes it was found at.
struct CallMemo {
    CVoIPCall* call = nullptr;
    CRTP_Media_Channel* stream = nullptr;
    uint32_t userChanges = 0;
    int16_t mediaType = -1;
    int8_t protocol = PROTOCOL_NONE;
    // 0 when not found yet; else the call's GetSourceChanges() plus one, shifted left by one,
    // with the answer in the lowest bit.
    uint8_t sourceNote = 0;

    bool Holds(const CAPO& flow) const {
        return call != nullptr && userChanges == flow.GetUserChanges();
    }
};

// What the analyzer remembers of an RTP flow between datagrams. What a datagram of a known
// stream reads takes the first cache line; the rogue mark, which it reads only without a call,
// the second.
class alignas(64) CRtpFlowState : public CFlowStream {
public:
    std::shared_ptr<CMediaDescriptor> descriptor;
    CallMemo memo;
    CodecMemo codec;
    bool hasSsrc = false;
    RogueFlowMark rogue;
};

CRtpFlowState* FlowState(CAPO& flow) {
    if (!flow.stream) {
        flow.stream = std::make_unique<CRtpFlowState>();
        return static_cast<CRtpFlowState*>(flow.stream.get());
    }
    // Only this analyzer hangs its state on an RTP flow; a flow retyped from another protocol
    // may still carry that one's.
    CFlowStream& stream = *flow.stream;
    return typeid(stream) == typeid(CRtpFlowState) ? static_cast<CRtpFlowState*>(&stream) : nullptr;
}

struct RtpHeader {
    int version = 0;
    bool extension = false;
    int csrcCount = 0;
    bool marker = false;
    uint8_t payloadType = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    int payloadOffset = 0;
    int64_t payloadSize = 0;
};

// The caller reads only packets whose fixed header was captured: it checks the length once, and
// the fixed fields are read from a span of that length without a check each. Inline: every
// datagram reads one, and a call would pass every field through memory.
[[gnu::always_inline]] inline void ReadHeader(const uint8_t* data, int length, RtpHeader& header) {
    const ByteReader reader(data, static_cast<size_t>(length));
    const std::span<const uint8_t, kRtpHeaderBytes> fixed = reader.Bytes().first<kRtpHeaderBytes>();
    const uint8_t first = fixed[0];
    const uint8_t second = fixed[1];
    header.version = first >> 6;
    header.extension = (first & 0x10) != 0;
    header.csrcCount = first & 0x0F;
    header.marker = (second & 0x80) != 0;
    header.payloadType = second & 0x7F;
    header.sequence = BigEndian16(fixed, 2);
    header.timestamp = BigEndian32(fixed, 4);
    header.ssrc = BigEndian32(fixed, 8);
    int offset = kRtpHeaderBytes + 4 * header.csrcCount;
    if (header.extension) {
        // A length word the packet does not hold still claims the 4-byte extension header, so
        // such a packet comes out with a negative payload.
        const size_t lengthAt = static_cast<size_t>(offset) + 2;
        const int words =
            lengthAt + 2 <= static_cast<size_t>(length) ? reader.PeekU16(lengthAt) : 0;
        offset += 4 * words + 4;
    }
    header.payloadOffset = offset;
    header.payloadSize = static_cast<int64_t>(length) - offset;
}

void ProgramError(int code, const char* text, const char* line) {
    ReportProgramError(
        kRtpLayerCode,
        StrFormat("Program Error %d - %s\nThe Packet Will Be Ignored.", code, text).c_str());
    LogError("%s", line);
}

bool GuardsPass(const CPacket* packet, const CAPO* flow) {
    if (flow == nullptr) {
        ProgramError(16, "A Packet Entered This Layer With A Null Object.",
                     "RTP_Analyzer: returning FALSE - Current APO is NULL");
        return false;
    }
    if (packet == nullptr) {
        ProgramError(16, "A Packet Entered This Layer With A Null Object.",
                     "RTP_Analyzer: returning FALSE - Packet Object is NULL");
        return false;
    }
    if (flow->GetProtocol() != 17) {
        ProgramError(18, "A Packet Entered This Layer With An Incorrect Protocol.",
                     "RTP_Analyzer: returning FALSE - Protocol is not UDP");
        return false;
    }
    if (flow->GetParameters() == nullptr) {
        ProgramError(24, "A Packet Entered This Layer With A Packet Parameter List Of NULL.",
                     "RTP_Analyzer: returning FALSE - Packet Parameters is NULL");
        return false;
    }
    if (flow->GetType() != FLOW_RTP) {
        ProgramError(21, "A Packet Entered This Layer With An Incorrect Type.",
                     "RTP_Analyzer: returning FALSE - APO Type is not RTP");
        return false;
    }
    return true;
}

std::shared_ptr<CVoIPCall> SharedCall(CVoIPCall* call) {
    if (call == nullptr)
        return nullptr;
    // Empty for a call that is being freed: it still lists itself as the flow's user until its
    // last part goes. The share is taken from the call's own weak reference in place: a copy of
    // it (weak_from_this) would add to and take from its weak count, two more locked steps for
    // every datagram. The refusal for a call being freed is rare, so it may cost a throw.
    try {
        return std::static_pointer_cast<CVoIPCall>(call->shared_from_this());
    } catch (const std::bad_weak_ptr&) {
        return nullptr;
    }
}

std::shared_ptr<CVoIPCall> CallOfUser(CAPOUser* user) {
    return SharedCall(user != nullptr ? user->AsVoIPCall() : nullptr);
}

// The call that is the flow's first user: the remembered one while the flow's users are as
// they were (`remembered` then says so, unless the call is being freed), else asked for again
// (and the remembered stream with it forgotten).
std::shared_ptr<CVoIPCall> CallOfFlow(const CAPO& flow, CallMemo& memo, bool& remembered) {
    if (memo.Holds(flow)) {
        std::shared_ptr<CVoIPCall> call = SharedCall(memo.call);
        remembered = call != nullptr;
        return call;
    }
    // The count is read before the users, so that a change meanwhile makes the next datagram
    // ask again.
    memo = {};
    memo.userChanges = flow.GetUserChanges();
    std::shared_ptr<CVoIPCall> call = CallOfUser(flow.GetFirstUser());
    memo.call = call.get();
    if (call)
        memo.protocol = static_cast<int8_t>(call->GetProtocol());
    return call;
}

// The stream a descriptor's media type names within the call. Borrowed for the datagram: the
// call (or the rogue claim) that the analyzer holds keeps it alive.
struct StreamChoice {
    CRTP_Media_Channel* stream = nullptr;
    CRTP_Audio_Media_Channel* audio = nullptr;
    CRTP_Video_Media_Channel* video = nullptr;
    CRTP_Data_Media_Channel* data = nullptr;
    bool sourceSide = true;
};

// The choice for a call's stream of `mediaType` (whose class the media type fixes).
StreamChoice ChoiceOf(CRTP_Media_Channel& stream, int mediaType) {
    StreamChoice choice;
    choice.stream = &stream;
    switch (mediaType) {
    case MEDIA_SOURCE_AUDIO:
    case MEDIA_DEST_AUDIO:
        choice.audio = static_cast<CRTP_Audio_Media_Channel*>(&stream);
        break;
    case MEDIA_SOURCE_VIDEO:
    case MEDIA_DEST_VIDEO:
        choice.video = static_cast<CRTP_Video_Media_Channel*>(&stream);
        break;
    case MEDIA_SOURCE_DATA:
    case MEDIA_DEST_DATA:
        choice.data = static_cast<CRTP_Data_Media_Channel*>(&stream);
        break;
    default:
        break;
    }
    choice.sourceSide = mediaType < MEDIA_DEST_AUDIO;
    return choice;
}

CRTP_Media_Channel* StreamOf(CCallMediaChannels& media, int mediaType) {
    switch (mediaType) {
    case MEDIA_SOURCE_AUDIO:
        return media.sourceAudio.get();
    case MEDIA_DEST_AUDIO:
        return media.destAudio.get();
    case MEDIA_SOURCE_VIDEO:
        return media.sourceVideo.get();
    case MEDIA_DEST_VIDEO:
        return media.destVideo.get();
    case MEDIA_SOURCE_DATA:
        return media.sourceData.get();
    case MEDIA_DEST_DATA:
        return media.destData.get();
    default:
        return nullptr;
    }
}

bool ChooseStream(CCallMediaChannels& media, int mediaType, StreamChoice& out) {
    CRTP_Media_Channel* stream = StreamOf(media, mediaType);
    if (stream == nullptr)
        return false;
    out = ChoiceOf(*stream, mediaType);
    return true;
}

int LookUpCodec(const CVoIPCall& call, const CMediaDescriptor& descriptor, uint8_t payloadType) {
    const int32_t mapped = descriptor.GetCodec(payloadType);
    if (mapped >= 0)
        return mapped;
    if (call.GetProtocol() == PROTOCOL_H323 && IsDynamicCodec(payloadType)) {
        const int32_t generic = descriptor.GetCodec(kH323DynamicKey);
        return generic >= 0 ? generic : payloadType;
    }
    return payloadType;
}

int CodecOf(const CVoIPCall& call, const CMediaDescriptor& descriptor, uint8_t payloadType,
            CodecMemo& memo) {
    // The count is read before the lookup, so that a change during it makes the next datagram
    // look again.
    const uint32_t changes = descriptor.GetChanges();
    if (memo.changes == changes && memo.payloadType == payloadType)
        return memo.codec;
    memo = {changes, payloadType, LookUpCodec(call, descriptor, payloadType)};
    return memo.codec;
}

// The codec must find a stream of its class; the text names what was missing.
const char* ClassMismatch(int codec, const StreamChoice& choice) {
    if (IsAudioCodec(codec))
        return choice.audio != nullptr
                   ? nullptr
                   : "RTP_Analyzer: returning FALSE - Unknown Audio Type and Media Channel is NULL";
    if (IsVideoCodec(codec))
        return choice.video != nullptr
                   ? nullptr
                   : "RTP_Analyzer: returning FALSE - Unknown Video Type and Media Channel is NULL";
    if (codec == CODEC_DATA)
        return choice.data != nullptr
                   ? nullptr
                   : "RTP_Analyzer: returning FALSE - Unknown Data Type and Media Channel is NULL";
    return choice.audio != nullptr || choice.video != nullptr
               ? nullptr
               : "RTP_Analyzer: returning FALSE - Even more unknown Audio and Video Channels are "
                 "NULL";
}

void SetBestValues(CRTP_Audio_Media_Channel& audio, const RtpFraming& framing) {
    const int codec = framing.codec;
    if (codec == CODEC_G729)
        audio.g729Seen = 1;
    // Taken once per codec: a stream that changes codec (G.729 to G.711) is rated against the
    // codec it carries now. The settled flag stands for that codec's values being set.
    if (audio.bestValuesSettled != 0 && audio.perfectValuesCodec == codec &&
        !framing.comfortNoise && !framing.amrUnresolved) [[likely]]
        return;
    PerfectQuality best;
    if (framing.comfortNoise) {
        // Comfort noise carries no speech codec of its own: the speech packets around it keep
        // the stream's best values (a G.711 stream that ends in silence is still rated as
        // G.711); only a G.729 stream without values yet takes G.729's.
        if (audio.g729Seen == 0)
            return;
        if (audio.perfectListeningR != 0 || !CPerfectVQMon::Lookup(CODEC_G729, 10, best))
            return;
        audio.perfectValuesCodec = CODEC_G729;
    } else {
        if (framing.amrUnresolved)
            return;
        if (CPerfectVQMon::IsTakenOnce(codec) && audio.perfectListeningR != 0 &&
            audio.perfectValuesCodec == codec)
            return;
        if (!CPerfectVQMon::Lookup(codec, static_cast<int>(framing.payloadSize), best))
            return;
        audio.perfectValuesCodec = codec;
    }
    audio.perfectListeningR = best.listeningR;
    audio.perfectListeningMos = best.listeningMos;
    audio.perfectConversationalR = best.conversationalR;
    audio.perfectConversationalMos = best.conversationalMos;
    audio.bestValuesSettled =
        CPerfectVQMon::IsTakenOnce(audio.perfectValuesCodec) && audio.perfectListeningR != 0 ? 1
                                                                                             : 0;
}

void CountCodec(CRTP_Media_Channel& stream, int codec, int64_t payload) {
    RtpAnalyzerCounters& counters = RtpCounters();
    if (IsAudioCodec(codec) || IsVideoCodec(codec) || codec == CODEC_DATA) {
        counters.Add(counters.codecPackets[codec & 0xFF], 1);
        counters.Add(counters.codecBytes[codec & 0xFF], payload);
        if (codec == CODEC_DATA && stream.GetClass() == CRTP_Media_Channel::Class::Data) {
            auto& data = static_cast<CRTP_Data_Media_Channel&>(stream);
            ++data.dataPackets;
            data.dataBytes += static_cast<uint64_t>(payload);
        }
    } else if (!IsDynamicCodec(codec)) {
        counters.notAnalysedPackets.fetch_add(1, std::memory_order_relaxed);
        counters.notAnalysedBytes.fetch_add(payload, std::memory_order_relaxed);
    }
}

// A restart that begins with telephone events or comfort noise leaves the voice-quality stream to
// the first speech packet: the library rates no events, and asking it would only log that.
// Out of line, as a stream's rare turns: the common datagram's code keeps its registers.
[[gnu::noinline]] void RestartStream(CRTP_Media_Channel& stream, const RtpHeader& header,
                                     const CPacket& packet, int codec, bool waitsForSpeech) {
    stream.pending = 1;
    stream.packets = 0;
    // The piece that ended took its counts into its finished record: the new one counts its
    // own bytes over its own time.
    stream.totalBytes = 0;
    stream.mediaBytes = 0;
    stream.frames = 0;
    stream.earlyPackets = 0;
    stream.latePackets = 0;
    stream.startTime = CClock_Time();
    stream.voiceQuality.CloseQOS();
    if (IsVoiceQualityAvailable() && waitsForSpeech) {
        stream.voiceQuality.ClearFigures();
    } else if (IsVoiceQualityAvailable()) {
        const int adapter = Configuration.IsReplayMode() ? 0 : packet.GetAdapterIndex();
        stream.voiceQuality.CreateStream(stream.sourceAddress, stream.sourcePort,
                                         stream.destAddress, stream.destPort, header.ssrc, adapter,
                                         codec, stream.rogue);
    }
    for (CMetric* series :
         {&stream.packetInterval, &stream.jitter, &stream.packetSize, &stream.burstPacketLoss,
          &stream.lostPacketPercent, &stream.bandwidth, stream.GetDuplicateDestination()})
        if (series != nullptr)
            series->Reset();
}

// The call learns when each side's audio or video first arrived.
void NoteFirstMedia(CVoIPCall* call, const StreamChoice& choice, bool video,
                    const CClock_Time& time) {
    if (call == nullptr)
        return;
    const CVoIPCall::Stamp stamp = video ? (choice.sourceSide ? CVoIPCall::STAMP_FIRST_SOURCE_VIDEO
                                                              : CVoIPCall::STAMP_FIRST_DEST_VIDEO)
                                         : (choice.sourceSide ? CVoIPCall::STAMP_FIRST_SOURCE_AUDIO
                                                              : CVoIPCall::STAMP_FIRST_DEST_AUDIO);
    call->SetFirstMediaTime(stamp, time);
}

// A watched call's stream gets its capture file when "Capture Media" is on; the file is named
// after the party and the codec.
template <class Channel>
void OpenCallCapture(Channel& channel, CVoIPCall* call, const StreamOwner& owner, int codec) {
    if (call == nullptr || !call->IsWatched() || !Configuration.GetCaptureMedia())
        return;
    channel.OpenCaptureFile(owner.Party(), GetCodecExtension(codec));
}

// Whether two address texts are the same. A datagram that its flow's key does not settle
// (SameSource) compares its flow's source with its stream's: an IPv4 address (8 to 15
// characters) is compared as two overlapping words, both within the text, rather than through a
// call to memcmp.
bool SameAddress(std::string_view a, std::string_view b) {
    const size_t size = a.size();
    if (size != b.size())
        return false;
    if (size < 8 || size > 16)
        return a == b;
    uint64_t aHead = 0;
    uint64_t aTail = 0;
    uint64_t bHead = 0;
    uint64_t bTail = 0;
    std::memcpy(&aHead, a.data(), 8);
    std::memcpy(&aTail, a.data() + size - 8, 8);
    std::memcpy(&bHead, b.data(), 8);
    std::memcpy(&bTail, b.data() + size - 8, 8);
    return ((aHead ^ bHead) | (aTail ^ bTail)) == 0;
}

// Whether the flow's source address is the stream's. A flow whose texts follow its key says so
// by the key alone, when the stream took its text from such a flow: the flow's address texts lie
// in a block of their own, a cache line that the datagram would otherwise read for this only.
bool SameSource(const CAPO& flow, const CRTP_Media_Channel& stream) {
    if (stream.sourceKey != 0 && flow.TextsFollowKey() &&
        flow.GetFlowKey().sourceAddress == stream.sourceKey)
        return true;
    return SameAddress(flow.GetSourceAddress(), stream.sourceAddress);
}

// The stream's source becomes the flow's.
void TakeSource(CRTP_Media_Channel& stream, const CAPO& flow) {
    std::lock_guard texts(stream.TextLock());
    stream.sourceAddress = flow.GetSourceAddress();
    stream.sourcePort = flow.GetSourcePort();
    stream.sourceKey = flow.TextsFollowKey() ? flow.GetFlowKey().sourceAddress : 0;
}

void SetUpNewStream(CRTP_Media_Channel& stream, const StreamChoice& choice, CVoIPCall* call,
                    const StreamOwner& owner, const CAPO& flow, const RtpHeader& header,
                    const RtpPacketFacts& facts) {
    const int codec = facts.framing.codec;
    const bool wasCounted = stream.kind != MEDIA_KIND_NONE;
    if (stream.startTime.GetTime() == 0)
        stream.startTime = facts.time;
    stream.lastPacketTime = facts.time;
    stream.ownerCall = call;
    stream.sourceMAC = flow.GetSourceMAC();
    stream.destMAC = flow.GetDestMAC();
    TakeSource(stream, flow);
    {
        std::lock_guard texts(stream.TextLock());
        stream.destAddress = flow.GetDestAddress();
        GetCodecName(codec, stream.codecDescription);
    }
    stream.destPort = static_cast<uint16_t>(flow.GetDestPort());
    stream.ssrc = header.ssrc;
    stream.firstSequence = stream.currentSequence = stream.previousSequence = header.sequence;
    stream.sequenceCycles = 0;
    stream.codec = static_cast<uint8_t>(codec);
    stream.payloadType = header.payloadType;
    stream.firstPacketTime = stream.currentPacketTime = stream.previousPacketTime =
        facts.time.GetTime();
    stream.currentTimestamp = stream.previousTimestamp = header.timestamp;
    stream.tos = flow.GetTypeOfService();
    stream.lostPackets = 0;
    stream.runLength = 0;
    stream.burstCount = 0;
    RtpAnalyzerCounters& counters = RtpCounters();
    if (IsAudioCodec(codec) && choice.audio != nullptr) {
        counters.audioStreams.fetch_add(1, std::memory_order_relaxed);
        if (!wasCounted)
            g_AudioChannelsRtp.fetch_add(1, std::memory_order_relaxed);
        if (call != nullptr && call->countedAsAudio == 0) {
            call->countedAsAudio = 1;
            counters.callsWithAudio.fetch_add(1, std::memory_order_relaxed);
        }
        stream.kind = MEDIA_KIND_AUDIO;
        SetUpAudioStream(*choice.audio, owner, facts);
        if (choice.audio->waitingForSpeech == 0) {
            NoteFirstMedia(call, choice, false, facts.time);
            OpenCallCapture(*choice.audio, call, owner, codec);
        }
    } else if (IsVideoCodec(codec) && choice.video != nullptr) {
        counters.videoStreams.fetch_add(1, std::memory_order_relaxed);
        if (!wasCounted)
            g_VideoChannelsRtp.fetch_add(1, std::memory_order_relaxed);
        if (call != nullptr && call->countedAsVideo == 0) {
            call->countedAsVideo = 1;
            counters.callsWithVideo.fetch_add(1, std::memory_order_relaxed);
        }
        stream.kind = MEDIA_KIND_VIDEO;
        SetUpVideoStream(*choice.video, owner, facts);
        NoteFirstMedia(call, choice, true, facts.time);
        OpenCallCapture(*choice.video, call, owner, codec);
    } else if (codec == CODEC_DATA) {
        counters.dataStreams.fetch_add(1, std::memory_order_relaxed);
        counters.activeDataStreams.fetch_add(1, std::memory_order_relaxed);
        stream.kind = MEDIA_KIND_DATA;
    } else if (IsDynamicCodec(codec)) {
        stream.kind = choice.audio != nullptr   ? MEDIA_KIND_AUDIO
                      : choice.video != nullptr ? MEDIA_KIND_VIDEO
                                                : MEDIA_KIND_OTHER;
        counters.dynamicStreams.fetch_add(1, std::memory_order_relaxed);
    } else {
        stream.kind = MEDIA_KIND_OTHER;
        counters.otherStreams.fetch_add(1, std::memory_order_relaxed);
    }
    stream.pending = 0;
}

void ContinueAudio(CRTP_Audio_Media_Channel& audio, CVoIPCall* call, const StreamChoice& choice,
                   const StreamOwner& owner, const RtpPacketFacts& facts) {
    const RtpFraming& framing = facts.framing;
    if (framing.frames > audio.framesPerPacket) {
        audio.framesPerPacket = static_cast<int32_t>(framing.frames);
        if (framing.payloadSize >= framing.frameBytes)
            audio.payloadSize = framing.payloadSize;
        audio.perfectInterval = framing.IntervalMs();
        audio.packetsPerSecond = audio.perfectInterval > 0
                                     ? static_cast<int32_t>(1000 / audio.perfectInterval) + 1
                                     : 100;
    }
    if (audio.waitingForSpeech != 0 && framing.codec != CODEC_DTMF && !framing.comfortNoise) {
        audio.framesPerPacket = static_cast<int32_t>(framing.frames);
        audio.payloadSize += framing.payloadSize;
        audio.perfectInterval = framing.IntervalMs();
        audio.codec = static_cast<uint8_t>(framing.codec);
        // The speech type is the stream's type from now on: the tone before it was no change.
        audio.payloadType = facts.payloadType;
        {
            std::lock_guard texts(audio.TextLock());
            GetCodecName(framing.codec, audio.codecDescription);
        }
        FinishAudioSetUp(audio, owner, facts);
        NoteFirstMedia(call, choice, false, facts.time);
        OpenCallCapture(audio, call, owner, framing.codec);
    }
}

// A call's stream that restarts for a new SSRC or a new source closes what it measured so far
// into a finished record of the call first, so that no packets vanish with the restart.
// Out of line, as a stream's rare turns: the common datagram's code keeps its registers.
[[gnu::noinline]] void KeepFinishedPiece(CVoIPCall* call, CRTP_Media_Channel& stream,
                                         int mediaType) {
    if (call == nullptr || stream.packets == 0 || stream.pending != 0)
        return;
    if (CCallMediaChannels* media = CCallMediaChannels::Of(*call))
        media->AddFinishedStream(FinishStream(stream, mediaType));
}

// Out of line, as a stream's rare turns: the common datagram's code keeps its registers. True
// when the SSRC's piece came back into the channel, false when the channel starts afresh.
[[gnu::noinline]] bool SwitchSsrcPiece(CCallMediaChannels& media, int mediaType,
                                       CRTP_Media_Channel& stream, uint32_t ssrc,
                                       const CClock_Time& time) {
    return media.SwitchPiece(mediaType, stream, ssrc, time.GetTime());
}

void DetectDuplicates(CRTP_Media_Channel& stream) {
    if (!g_AlarmThresholds.IsEnabled(AlarmRow::DuplicateDestination))
        return;
    const int alert = g_AlarmThresholds.GetDuplicateAlertThreshold();
    const int alarm = g_AlarmThresholds.GetDuplicateAlarmThreshold();
    const auto before = static_cast<int64_t>(stream.packets);
    if (before == alert / 2)
        DuplicateChannelList().PreDetect(&stream);
    // The list refers to the stream weakly: it takes a share only at the packets it checks.
    if (before == int64_t{alert} + 1 || before == int64_t{alarm} + 1)
        DuplicateChannelList().Detect(
            std::static_pointer_cast<CRTP_Media_Channel>(stream.shared_from_this()));
}

// A stream's payload type changed: reported once per stream. Both sides of the comparison and
// of the report are payload types, so a dynamic type mapped to a codec is not a change.
void TakePayloadTypeChange(CRTP_Media_Channel& stream, const CAPO& flow, const RtpHeader& header,
                           const RtpPacketFacts& facts) {
    if (stream.payloadTypeChangeReported == 0) {
        stream.payloadTypeChangeReported = 1;
        const std::string text =
            StrFormat("The RTP Payload Type Has Changed. \nExpected = %d\nReceived = %d",
                      stream.payloadType, header.payloadType);
        ReportConnectionWarning(kRtpLayerCode, flow.GetSourceAddress(), flow.GetSourcePort(),
                                flow.GetDestAddress(), flow.GetDestPort(), facts.time,
                                text.c_str());
    }
    stream.payloadType = header.payloadType;
    std::lock_guard texts(stream.TextLock());
    GetCodecName(facts.framing.codec, stream.codecDescription);
}

// Apart from the change itself, so that a datagram of an unchanged type pays for no more than
// the comparison.
bool PayloadTypeChanged(CRTP_Media_Channel& stream, const CAPO& flow, const RtpHeader& header,
                        const RtpPacketFacts& facts) {
    if (header.payloadType == stream.payloadType) [[likely]]
        return false;
    TakePayloadTypeChange(stream, flow, header, facts);
    return true;
}

// An audio stream whose codec changed (G.729 to G.711) is rated as the codec it carries now: its
// voice-quality stream starts again for that codec, which the library rates by its own
// impairment. A change between payload types of one library codec keeps the stream.
[[gnu::noinline]] void RateNewCodec(CRTP_Audio_Media_Channel& audio, const CPacket& packet,
                                    int codec) {
    if (!IsVoiceQualityAvailable() || !audio.voiceQuality.IsActive())
        return;
    const int library = CAudioQOS::MapCodec(codec);
    if (library < 0 || library == CAudioQOS::MapCodec(audio.voiceQuality.GetAudioType()))
        return;
    audio.voiceQuality.CloseQOS();
    audio.voiceQuality.ClearFigures();
    const int adapter = Configuration.IsReplayMode() ? 0 : packet.GetAdapterIndex();
    audio.voiceQuality.CreateStream(audio.sourceAddress, audio.sourcePort, audio.destAddress,
                                    audio.destPort, audio.ssrc, adapter, codec, audio.rogue);
}

// The two ways a datagram's rows go are each out of line, so that what every datagram does
// around them needs no room of theirs.
[[gnu::noinline]] void AddRowsToCall(CVoIPCall& call, CAPO& flow, const CPacket& packet,
                                     int rowType, const char* rowText) {
    // The row texts are the analyzer's literals. The call takes a share of the flow only when
    // it attaches it: its next datagrams find it attached.
    call.AddMediaPackets(flow, packet.GetData(), packet.GetLength(), rowType, rowText,
                         packet.GetCaptureTime(), packet.GetAdapterIndex());
}

[[gnu::noinline]] void RecordFrameRow(CVoIPCall& call, CAPO& flow) {
    CPacketRows& rows = flow.GetPacketRows();
    for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next()) {
        if (row->packetType != CDataConnection::kFrameRowType)
            continue;
        std::vector<uint8_t> scratch;
        const std::span<const uint8_t> bytes = row->bytes.Read(scratch);
        call.RecordPacket(bytes.data(), static_cast<int>(bytes.size()), row->captureTime);
        break;
    }
}

// Whether the flow comes from the call's source IP. The flow's memo keeps the answer for its
// call while the call's source stays as it was: the comparison reads the flow's address texts
// and the call's, two cache lines that a datagram past its flow's first rows reads for this
// only.
bool FromCallSource(const CVoIPCall& call, const CAPO& flow, CallMemo& memo) {
    const uint8_t changes = call.GetSourceChanges();
    // Held: the memo's call is that very call, not one made later at its address.
    const bool remembered =
        memo.call == &call && memo.Holds(flow) && changes < CDataConnection::kSourceChangesCounted;
    const auto stamp = static_cast<uint8_t>(changes + 1);
    if (remembered && memo.sourceNote >> 1 == stamp)
        return (memo.sourceNote & 1) != 0;
    const bool fromSource = flow.GetSourceAddress() == call.GetSourceAddress();
    if (remembered)
        memo.sourceNote = static_cast<uint8_t>(stamp << 1 | (fromSource ? 1 : 0));
    return fromSource;
}

void StoreRows(CVoIPCall& call, CAPO& flow, CallMemo& memo, const CPacket& packet, int rowType,
               const char* rowText, bool dtmfEnd) {
    if (flow.totalDatagrams <= kFlowRowLimit || dtmfEnd) {
        AddRowsToCall(call, flow, packet, rowType, rowText);
    } else {
        if (call.IsRecording())
            RecordFrameRow(call, flow);
        flow.ClearPackets();
    }
    const bool fromSource = FromCallSource(call, flow, memo);
    auto counter = [&](int which) -> uint64_t& {
        return call.Counter(
            static_cast<enum CVoIPCall::Counter>(CVoIPCall::kFirstMediaCounter + which));
    };
    counter(fromSource ? RTP_CALL_SOURCE_PACKETS : RTP_CALL_DEST_PACKETS) += 1;
    counter(fromSource ? RTP_CALL_SOURCE_BYTES : RTP_CALL_DEST_BYTES) +=
        static_cast<uint64_t>(packet.GetLength());
}

// The call that announced the datagram's destination. A rogue flow looks again only when calls
// announced new media since it last looked, so that a call signalled after its stream began
// takes the stream over without a look-up per packet.
std::shared_ptr<CVoIPCall> FindCall(const CAPO& flow, RogueFlowMark& mark) {
    CAddressList& addresses = RTPAddressList();
    const uint64_t entries = addresses.GetEntriesMade();
    if (mark.rogue && entries == mark.callsLookedUpAt)
        return nullptr;
    mark.callsLookedUpAt = entries;
    auto call = addresses.FindCallByAddress(flow.GetDestAddress(), flow.GetDestPort());
    if (!call)
        return nullptr;
    // Several calls may announce one media address (a B2BUA or a test tool answering every call
    // from one port); the list keeps the first of them. The stream belongs to the call that
    // also announced its source, so that each call keeps its own packets and sequence space.
    auto sender = addresses.FindCallByAddress(flow.GetSourceAddress(), flow.GetSourcePort());
    if (sender && sender != call &&
        sender->FindRTPDescriptor(flow.GetDestAddress(), flow.GetDestPort()))
        return sender;
    return call;
}

// The call's stream that the datagram feeds, with its codec and media type; false (logged)
// when the call cannot take it. `fromMemo`: the call is the flow's remembered one, which the
// analyzer holds a share of, so the memo holds for this datagram without a second look.
bool TakeCallStream(CVoIPCall& call, const CAPO& flow, CRtpFlowState& state,
                    const RtpHeader& header, int length, const CClock_Time& time, bool fromMemo,
                    StreamChoice& choice, int& codec, int& mediaType) {
    if (call.HasError()) {
        LogTrafficError(TrafficLine::RtpRefused, time,
                        "RTP_Analyzer: returning FALSE - Current Call is in error state");
        return false;
    }
    RtpAnalyzerCounters& counters = RtpCounters();
    CallMemo& memo = state.memo;
    const bool remembered = fromMemo || (memo.Holds(flow) && memo.call == &call);
    switch (remembered ? memo.protocol : call.GetProtocol()) {
    case PROTOCOL_SIP:
        counters.Add(counters.sipMediaBytes, length);
        break;
    case PROTOCOL_H323:
        counters.Add(counters.h323MediaBytes, length);
        break;
    case PROTOCOL_SKINNY:
        break;
    default:
        LogTrafficError(
            TrafficLine::RtpRefused, time,
            "RTP_Analyzer: returning FALSE - Undetermined call type (not SIP or H.323)");
        return false;
    }
    auto callCounter = [&](int which) -> uint64_t& {
        return call.Counter(
            static_cast<enum CVoIPCall::Counter>(CVoIPCall::kFirstMediaCounter + which));
    };
    callCounter(RTP_CALL_PACKETS) += 1;
    callCounter(RTP_CALL_BYTES) += static_cast<uint64_t>(length);
    callCounter(RTP_CALL_PAYLOAD_BYTES) += static_cast<uint64_t>(header.payloadSize);

    if (!state.descriptor) {
        state.descriptor = call.FindRTPDescriptor(flow.GetDestAddress(), flow.GetDestPort());
        state.codec = {};
    }
    if (!state.descriptor) {
        LogTrafficError(TrafficLine::RtpRefused, time,
                        "RTP_Analyzer: returning FALSE - MediaDescriptor is NULL");
        return false;
    }
    mediaType = state.descriptor->GetMediaType();
    if (remembered && memo.mediaType == mediaType && memo.stream != nullptr) {
        choice = ChoiceOf(*memo.stream, mediaType);
    } else {
        CCallMediaChannels* media = CCallMediaChannels::Of(call);
        if (media == nullptr) {
            LogTrafficError(TrafficLine::RtpRefused, time,
                            "RTP_Analyzer: returning FALSE - MediaDescriptor is NULL");
            return false;
        }
        if (!ChooseStream(*media, mediaType, choice)) {
            LogTrafficError(TrafficLine::RtpRefused, time,
                            "RTP_Analyzer: returning FALSE - Unknown Media Type (%d)", mediaType);
            return false;
        }
        if (remembered) {
            memo.mediaType = static_cast<int16_t>(mediaType);
            memo.stream = choice.stream;
        }
    }
    choice.stream->FetchAhead();
    codec = CodecOf(call, *state.descriptor, header.payloadType, state.codec);
    if (choice.stream->Get_Stop() != 0) {
        LogTrafficError(TrafficLine::RtpRefused, time,
                        "RTP_Analyzer: returning FALSE - Get_Stop() is TRUE");
        return false;
    }
    return true;
}

// A rogue stream is the audio or video stream of its datagram, as its class says.
StreamChoice RogueChoice(CRTP_Media_Channel& stream) {
    StreamChoice choice;
    choice.stream = &stream;
    if (stream.GetClass() == CRTP_Media_Channel::Class::Audio)
        choice.audio = static_cast<CRTP_Audio_Media_Channel*>(&stream);
    else if (stream.GetClass() == CRTP_Media_Channel::Class::Video)
        choice.video = static_cast<CRTP_Video_Media_Channel*>(&stream);
    return choice;
}

// The stream's capture file takes the payload, or in the packetized format the whole packet.
void WriteMediaCapture(const StreamChoice& choice, const RtpHeader& header, const uint8_t* data,
                       int length) {
    if (choice.stream->capturing == 0)
        return;
    const bool packetized = Configuration.GetCaptureMediaFormat() == MEDIA_CAPTURE_PACKETIZED;
    const uint8_t* payload = data + header.payloadOffset;
    const auto payloadSize = static_cast<int>(header.payloadSize);
    if (choice.audio != nullptr) {
        if (packetized)
            choice.audio->WritePacketizedCapture(data, length);
        else
            choice.audio->WriteCapture(payload, payloadSize);
    } else if (choice.video != nullptr) {
        if (packetized)
            choice.video->WritePacketizedCapture(data, length);
        else
            choice.video->WriteCapture(payload, payloadSize, header.payloadType);
    } else if (choice.data != nullptr) {
        choice.data->WriteCapture(payload, payloadSize);
    }
}

void CountProcessWide(CRTP_Media_Channel& stream, CVoIPCall* call, const RtpPacketFacts& facts,
                      int length) {
    RtpAnalyzerCounters& counters = RtpCounters();
    const int64_t payload = facts.framing.payloadSize;
    counters.Add(counters.packets, 1);
    counters.Add(counters.bytes, length);
    counters.Add(counters.payloadBytes, payload);
    counters.Add(counters.headerBytes, length - payload);
    auto callCounter = [&](int which) -> uint64_t& {
        return call->Counter(
            static_cast<enum CVoIPCall::Counter>(CVoIPCall::kFirstMediaCounter + which));
    };
    switch (stream.kind) {
    case MEDIA_KIND_AUDIO:
        if (call != nullptr)
            callCounter(RTP_CALL_AUDIO_PAYLOAD_BYTES) += static_cast<uint64_t>(payload);
        if (!facts.dtmf) {
            counters.Add(counters.audioPackets, 1);
            counters.Add(counters.audioPayloadBytes, payload);
        }
        if (IsDynamicCodec(facts.framing.codec)) {
            counters.Add(counters.dynamicPackets, 1);
            counters.Add(counters.dynamicBytes, payload);
        }
        if (stream.GetClass() == CRTP_Media_Channel::Class::Audio) {
            auto& audio = static_cast<CRTP_Audio_Media_Channel&>(stream);
            audio.previousWasDTMF = facts.dtmf ? 1 : 0;
            audio.previousWasComfortNoise = facts.framing.comfortNoise ? 1 : 0;
        }
        break;
    case MEDIA_KIND_VIDEO:
        if (call != nullptr)
            callCounter(RTP_CALL_VIDEO_PAYLOAD_BYTES) += static_cast<uint64_t>(payload);
        counters.Add(counters.videoPackets, 1);
        counters.Add(counters.videoPayloadBytes, payload);
        break;
    case MEDIA_KIND_ROGUE_DYNAMIC:
        counters.Add(counters.dynamicPackets, 1);
        counters.Add(counters.dynamicBytes, payload);
        break;
    case MEDIA_KIND_DATA:
        counters.Add(counters.dataPackets, 1);
        counters.Add(counters.dataBytes, payload);
        break;
    default:
        counters.notAnalysedPackets.fetch_add(1, std::memory_order_relaxed);
        counters.notAnalysedBytes.fetch_add(payload, std::memory_order_relaxed);
        break;
    }
}

void ResetCounters() {
    RtpCounters().Reset();
}

} // namespace

void RtpAnalyzerCounters::Reset() {
    for (std::atomic<int64_t>* counter :
         {&notAnalysedPackets, &notAnalysedBytes, &roguePayloadsRefused, &audioStreams,
          &videoStreams, &dataStreams, &activeDataStreams, &dynamicStreams, &otherStreams,
          &callsWithAudio, &callsWithVideo})
        counter->store(0, std::memory_order_relaxed);
    ZeroAdded();
    m_resets.fetch_add(1, std::memory_order_relaxed);
}

void RtpAnalyzerCounters::ZeroAdded() {
    for (std::atomic<int64_t>* counter :
         {&packets, &bytes, &payloadBytes, &headerBytes, &audioPackets, &audioPayloadBytes,
          &videoPackets, &videoPayloadBytes, &dynamicPackets, &dynamicBytes, &dataPackets,
          &dataBytes, &deadPackets, &packetsWithoutCall, &sipMediaBytes, &h323MediaBytes})
        counter->store(0, std::memory_order_relaxed);
    for (size_t i = 0; i < 256; ++i) {
        codecPackets[i].store(0, std::memory_order_relaxed);
        codecBytes[i].store(0, std::memory_order_relaxed);
    }
}

RtpAnalyzerCounters& RtpCounters() {
    static RtpAnalyzerCounters counters;
    return counters;
}

short RTP_Analyzer(CPacket* packet, CAPO* flow) {
    if (!GuardsPass(packet, flow))
        return 0;
    const uint8_t* data = packet->GetData();
    const int length = packet->GetLength();
    if (data == nullptr || length < kRtpHeaderBytes)
        return 0;
    RtpHeader header;
    ReadHeader(data, length, header);
    const CClock_Time& time = packet->GetCaptureTime();
    if (header.version == 0 || header.version == 3)
        return 0;
    if (header.version == 1) {
        ReportConnectionEvent(kRtpLayerCode, flow->GetSourceAddress(), flow->GetSourcePort(),
                              flow->GetDestAddress(), flow->GetDestPort(), time,
                              "An Incorrect Version Number Was Received In An RTP Packet.");
        LogTrafficError(TrafficLine::RtpRefused, time,
                        "RTP_Analyzer: returning FALSE - Incorrect RTP Version");
        return 0;
    }
    if (header.payloadSize < 0) {
        ReportConnectionWarning(
            kRtpLayerCode, flow->GetSourceAddress(), flow->GetSourcePort(), flow->GetDestAddress(),
            flow->GetDestPort(), time,
            "The RTP Header Extension Is Larger Than The Data Size Of The RTP Packet.");
        LogTrafficError(TrafficLine::RtpRefused, time,
                        "RTP_Analyzer: returning FALSE - Negative Payload Bytes");
        return 0;
    }

    CRtpFlowState* state = FlowState(*flow);
    // A flow whose state slot another layer uses keeps no cache. Its scratch state is made only
    // then, and on the heap: on the stack, its construction and its cache-line alignment would
    // cost every other datagram.
    std::unique_ptr<CRtpFlowState> scratch;
    if (state == nullptr) {
        scratch = std::make_unique<CRtpFlowState>();
        state = scratch.get();
    }
    RtpAnalyzerCounters& counters = RtpCounters();
    counters.ApplyReset();
    if (rogue_ageing::IsDue(time))
        AgeRogueStreams(time);

    // The flow's SSRC: the same one means the same stream, whose call took the flow's rows.
    std::shared_ptr<CVoIPCall> call;
    bool ssrcChanged = false;
    bool newSsrc = false;
    bool fromMemo = false;
    if (state->hasSsrc && flow->GetLastRtpSsrc() == header.ssrc) {
        call = CallOfFlow(*flow, state->memo, fromMemo);
        if (!call && flow->totalDatagrams > kDeadAfterPackets && !state->rogue.rogue) {
            counters.Add(counters.deadPackets, 1);
            return 0;
        }
    } else {
        ssrcChanged = state->hasSsrc;
        newSsrc = true;
        state->hasSsrc = true;
        flow->SetLastRtpSsrc(header.ssrc);
        state->descriptor.reset();
        state->rogue.Clear();
    }
    const bool wasRogue = !call && state->rogue.rogue;
    if (!call)
        call = FindCall(*flow, state->rogue);

    // Only a datagram without a call claims a rogue stream; the others make no claim to end.
    std::optional<CRogueClaim> rogue;
    StreamChoice choice;
    int codec = header.payloadType;
    int mediaType = MEDIA_SOURCE_AUDIO;
    if (call) {
        if (wasRogue)
            state->rogue.Clear();
        if (!TakeCallStream(*call, *flow, *state, header, length, time, fromMemo, choice, codec,
                            mediaType))
            return 0;
        // A call now announces a stream that was followed as rogue: the rogue one goes.
        if (newSsrc || wasRogue)
            RetireRogueStreamOfCall(*flow);
    } else {
        counters.Add(counters.packetsWithoutCall, 1);
        rogue.emplace(ClaimRogueStream(*flow, state->rogue, header.payloadType, header.payloadSize,
                                       header.ssrc, time));
        if (!*rogue)
            return 0;
        choice = RogueChoice(rogue->Stream());
    }

    // A refusal from here on drops a rogue stream that this datagram made.
    if (const char* mismatch = ClassMismatch(codec, choice)) {
        LogTrafficError(TrafficLine::RtpRefused, time, "%s", mismatch);
        return 0;
    }

    // The framing is made in place: a copy of it would cost every datagram.
    RtpPacketFacts facts{
        .time = time,
        .sequence = header.sequence,
        .timestamp = header.timestamp,
        .payloadType = header.payloadType,
        .marker = header.marker,
        .ssrcChanged = ssrcChanged,
        .adapter = packet->GetAdapterIndex(),
        .framing = FrameRtpPayload(codec, data + header.payloadOffset, header.payloadSize),
    };
    if (facts.framing.refined) {
        if (state->descriptor)
            state->descriptor->SetCodec(header.payloadType, facts.framing.codec);
        codec = facts.framing.codec;
    }
    // An RFC 2833 event: 16 bytes of an audio stream under the events' type or a type that no
    // signalling resolved. The length, which nearly every datagram fails, is asked first.
    const bool telephoneEvent = length == kDTMFPacketBytes && choice.audio != nullptr &&
                                (codec == CODEC_DTMF || IsDynamicCodec(codec));
    CRTP_Media_Channel& stream = *choice.stream;
    // A call's channel keeps one piece per SSRC: the flow's SSRCs may take turns (telephone
    // events beside the voice), so a datagram of another SSRC than the channel measures sets
    // the channel's piece aside and takes up its own, or starts it.
    // A rogue flow's SSRCs are streams of their own (ClaimRogueStream).
    bool piecesSwitched = false;
    if (stream.packets != 0) {
        if (stream.ssrc == header.ssrc) {
            ssrcChanged = false;
        } else if (CCallMediaChannels* media = call ? CCallMediaChannels::Of(*call) : nullptr) {
            ssrcChanged = !SwitchSsrcPiece(*media, mediaType, stream, header.ssrc, time);
            piecesSwitched = true;
        }
        facts.ssrcChanged = ssrcChanged;
    }
    // Restart on a new SSRC, a new source or the payload type 126 rule.
    const bool newSource = !SameSource(*flow, stream) || flow->GetSourcePort() != stream.sourcePort;
    const bool sourceChanged = newSource && (stream.packets != 0 || stream.pending == 0);
    if ((ssrcChanged && !piecesSwitched) || sourceChanged)
        KeepFinishedPiece(call.get(), stream, mediaType);
    if (choice.audio != nullptr && IsAudioCodec(codec))
        SetBestValues(*choice.audio, facts.framing);
    CountCodec(stream, codec, facts.framing.payloadSize);
    if (newSource)
        TakeSource(stream, *flow);
    if (ssrcChanged || sourceChanged || (stream.pending != 0 && stream.packets > 1))
        RestartStream(stream, header, *packet, codec, telephoneEvent || WaitsForSpeech(codec));
    else if (stream.packets == 1 && stream.payloadType == kRestartPayloadType &&
             header.payloadType != kRestartPayloadType)
        stream.pending = 1;

    StreamOwner owner;
    owner.call = call.get();
    owner.sourceSide = choice.sourceSide;
    owner.source = mediaType == MEDIA_SOURCE_AUDIO || mediaType == MEDIA_SOURCE_VIDEO ? 1 : 2;

    if (stream.pending != 0 && (sourceChanged || stream.packets == 0)) {
        SetUpNewStream(stream, choice, call.get(), owner, *flow, header, facts);
    } else {
        if (stream.kind == MEDIA_KIND_AUDIO && choice.audio != nullptr)
            ContinueAudio(*choice.audio, call.get(), choice, owner, facts);
        stream.lastPacketTime = time;
        if (stream.firstPacketTime == 0)
            stream.firstPacketTime = time.GetTime();
    }

    DetectDuplicates(stream);
    // Packets the paused input let go leave gaps that are no loss of the network's: the stream
    // measures no more. A replay drops nothing while paused, so its streams go on.
    if (g_InputPaused.load(std::memory_order_relaxed) && !Configuration.IsReplayMode())
        stream.paused = 1;

    bool dtmfEnd = false;
    const int rowType = choice.audio ? kRtpRowAudio : (choice.video ? kRtpRowVideo : kRtpRowData);
    const char* rowText =
        choice.audio ? "RTP Audio Data" : (choice.video ? "RTP Video Data" : "RTP Data");
    int storedRowType = rowType;
    const char* storedRowText = rowText;
    if (telephoneEvent) {
        const uint8_t event = data[12];
        const uint8_t power = static_cast<uint8_t>(data[13] & ~0x40);
        const auto eventDuration = static_cast<uint16_t>((data[14] << 8) | data[15]);
        dtmfEnd = (data[13] & 0x80) != 0;
        choice.audio->AddDTMFEvent(time, event, DTMFEventToChar(event), power, eventDuration,
                                   header.marker ? 1 : 0, header.sequence, header.timestamp);
        facts.dtmf = true;
        storedRowType = kRtpRowDTMF;
        storedRowText = "RTP DTMF Digit";
    }

    ++stream.packets;
    stream.totalBytes += static_cast<uint64_t>(length);
    stream.mediaBytes += static_cast<uint64_t>(facts.framing.payloadSize);
    stream.packetSize.AddSampleAlone(length, time, 0);

    // The stream's kind is settled for the datagram from here on.
    const bool audioStream = choice.audio != nullptr && stream.kind == MEDIA_KIND_AUDIO;
    if (audioStream && !facts.dtmf && choice.audio->previousWasDTMF == 0 &&
        !facts.framing.comfortNoise && choice.audio->previousWasComfortNoise == 0 &&
        stream.packets > 1) {
        if (PayloadTypeChanged(stream, *flow, header, facts)) {
            facts.payloadTypeChanged = true;
            choice.audio->perfectInterval = facts.framing.IntervalMs();
            choice.audio->framesPerPacket = static_cast<int32_t>(facts.framing.frames);
            choice.audio->payloadSize = facts.framing.payloadSize;
            RateNewCodec(*choice.audio, *packet, facts.framing.codec);
        }
    } else if (stream.kind == MEDIA_KIND_VIDEO && stream.packets > 1) {
        facts.payloadTypeChanged = PayloadTypeChanged(stream, *flow, header, facts);
    }

    stream.ssrc = header.ssrc;
    stream.tos = flow->GetTypeOfService();

    if (call)
        StoreRows(*call, *flow, state->memo, *packet, storedRowType, storedRowText, dtmfEnd);
    else
        flow->ClearPackets();

    if (audioStream)
        FeedVoiceQuality(*choice.audio, facts);
    MeasureRtpPacket(stream, owner, facts);
    WriteMediaCapture(choice, header, data, length);

    CountProcessWide(stream, call.get(), facts, length);
    if (rogue)
        rogue->Accept();
    return 1;
}

void InstallRTPAnalyzer() {
    SetUDPAnalyzer(FLOW_RTP, RTP_Analyzer);
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        AddStatisticsResetHook(ResetCounters);
    }
}
