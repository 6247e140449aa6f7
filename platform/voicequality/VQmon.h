#pragma once

// The voice-quality library: rates received RTP voice streams with the ITU-T G.107 E-model and
// decodes RTCP XR VoIP-metrics report blocks (RFC 3611 section 4.7).
//
// Every call but the create returns a 16-bit code, VQMON_OK (0) on success. All calls may be
// made from any thread; each stream serialises its own calls, so thousands of streams can be fed
// and queried from several threads at once. Normal anomalies of a stream (duplicates,
// reordering, sequence and time wraps, timestamp jumps, DTMF events, comfort noise, marker bits)
// never make a call fail: a failure means a misuse (unknown handle, null block, ended stream) or
// a malformed input (a short RTCP XR block, an out-of-range G.107 value).
//
// Blocks are plain structs laid out at the byte offsets that the callers read; multi-byte
// fields are in the machine's byte order.

#include <cstddef>
#include <cstdint>

// Result codes.
enum : int16_t {
    VQMON_OK = 0,
    VQMON_ERR_NOT_INITIALISED = -1,
    VQMON_ERR_ALREADY_INITIALISED = -2,
    VQMON_ERR_BAD_HANDLE = -3,
    VQMON_ERR_NULL_ARGUMENT = -4,
    VQMON_ERR_BAD_ARGUMENT = -5,
    VQMON_ERR_TOO_SHORT = -6,
    VQMON_ERR_STREAM_TERMINATED = -7,
    VQMON_ERR_NO_RESOURCES = -8,
    VQMON_ERR_UNKNOWN_CODEC = -9,
};

// Flag byte of a received packet.
enum : uint8_t {
    VQMON_PKT_MARKER = 4,     // RTP marker bit: first packet of a talk spurt
    VQMON_PKT_AMR_SID = 8,    // carries an AMR silence descriptor (comfort noise)
    VQMON_PKT_DTMF_EVENT = 16 // an RFC 2833 telephone event sharing the stream's sequence
};

// Jitter-buffer modes.
enum : uint32_t {
    VQMON_JB_FIXED = 1,
    VQMON_JB_ADAPTIVE = 4, // any mode other than VQMON_JB_FIXED is adaptive
};

// Initialisation record (16 bytes).
struct VQmonInitParams {
    uint32_t maxStreams; // streams that may exist at once; 0 takes VQMON_DEFAULT_MAX_STREAMS
    uint32_t regionCode; // 0 North America .. 6 Australia
    uint32_t reserved[2];
};
static_assert(sizeof(VQmonInitParams) == 16);
constexpr uint32_t VQMON_DEFAULT_MAX_STREAMS = 0x20000;
constexpr uint32_t VQMON_MAX_REGION = 6;

// Endpoint descriptor (40 bytes): who sends the stream to whom.
struct VQmonEndpointDesc {
    uint8_t sourceAddress[16]; // IPv4 in bytes 0-3
    uint8_t destAddress[16];
    uint16_t sourcePort;
    uint16_t destPort;
    uint32_t ssrc;
};
static_assert(sizeof(VQmonEndpointDesc) == 40);
static_assert(offsetof(VQmonEndpointDesc, destAddress) == 16);
static_assert(offsetof(VQmonEndpointDesc, sourcePort) == 32);
static_assert(offsetof(VQmonEndpointDesc, destPort) == 34);
static_assert(offsetof(VQmonEndpointDesc, ssrc) == 36);

// Jitter-buffer descriptor (36 bytes). Fixed mode: minDelay 0, nominalDelay the buffer delay
// (ms), maxDelay the capacity in packets (0: unbounded). Adaptive mode: minimum, starting and
// maximum delay in ms.
struct VQmonJitterBufferDesc {
    uint32_t mode;
    uint16_t minDelay;
    uint16_t nominalDelay;
    uint16_t maxDelay;
    uint8_t reserved[26];
};
static_assert(sizeof(VQmonJitterBufferDesc) == 36);
static_assert(offsetof(VQmonJitterBufferDesc, minDelay) == 4);
static_assert(offsetof(VQmonJitterBufferDesc, nominalDelay) == 6);
static_assert(offsetof(VQmonJitterBufferDesc, maxDelay) == 8);

// G.107 options (8 bytes): the terms that rarely change.
struct VQmonG107Options {
    uint16_t flags;                // reserved, 0
    int16_t advantageFactor;       // A, 0..20
    uint16_t quantizingUnits;      // qdu, 1..14
    uint16_t weightedEchoPathLoss; // WEPL (dB), 5..110
};
static_assert(sizeof(VQmonG107Options) == 8);

// G.107 transmission parameters (18 bytes). The round-trip delay is the network's: the stream
// adds what it measures itself (jitter buffer) and the codec's look-ahead.
struct VQmonG107Params {
    int16_t sendLoudness;     // SLR (dB), 0..18
    int16_t receiveLoudness;  // RLR (dB), -5..14
    int16_t sidetoneMasking;  // STMR (dB), 10..20
    uint16_t roundTripDelay;  // ms
    int16_t talkerEchoLoss;   // TELR (dB), 5..65
    int16_t sendRoomNoise;    // Ps (dB(A)), 35..85
    int16_t receiveRoomNoise; // Pr (dB(A)), 35..85
    int16_t circuitNoise;     // Nc (dBm0p), -80..-40
    int16_t noiseFloor;       // Nfor (dBmp), -80..-40
};
static_assert(sizeof(VQmonG107Params) == 18);
static_assert(offsetof(VQmonG107Params, roundTripDelay) == 6);

// First properties block (92 bytes): the stream's quality figures.
struct VQmonStreamMetrics {
    uint32_t state;           // 0 none yet, 1 active, 2 terminated
    int32_t codec;            // the library codec number
    uint32_t receivedPackets; // packets handed to the stream
    uint32_t expectedPackets; // sequence positions decided so far
    uint16_t lossRate;        // lost packets, percent x 256
    uint16_t discardRate;     // discarded packets, percent x 256
    uint8_t burstDensity;     // loss density within bursts, fraction x 256
    uint8_t gapDensity;       // loss density within gaps, fraction x 256
    uint16_t burstDuration;   // mean burst length (ms)
    uint16_t gapDuration;     // mean gap length (ms)
    uint16_t oneWayDelay;     // mouth-to-ear delay used for the conversational scores (ms)
    uint16_t roundTripDelay;  // network round trip (ms)
    uint16_t endSystemDelay;  // jitter buffer plus codec (ms)
    uint16_t jitter;          // interarrival jitter (ms)
    uint16_t maxJitter;       // highest interarrival jitter seen (ms)
    uint8_t gmin;             // burst threshold, 16
    uint8_t reserved1[3];
    uint8_t listeningR;         // R-LQ, 0..100
    uint8_t conversationalR;    // R-CQ, 0..100
    uint16_t conversationalMos; // MOS-CQ x 256
    uint16_t listeningMos;      // MOS-LQ x 256
    uint16_t p862RawMos;        // MOS-LQ expressed as a raw P.862 score, x 256
    uint16_t burstLossRate;     // burst density as percent x 256
    uint16_t gapLossRate;       // gap density as percent x 256
    uint16_t burstRatio;        // G.107 BurstR x 256
    uint16_t reserved2;
    uint32_t duplicatePackets;
    uint32_t goodPackets;      // played out on time
    uint32_t lostPackets;      // never arrived
    uint32_t discardedPackets; // arrived too early or too late to be played
    uint32_t outOfOrderPackets;
    uint32_t sequenceResyncs;
    uint32_t durationMs; // stream time covered
    uint32_t bursts;
    uint32_t strayPackets; // far outside the sequence and not confirmed, ignored
};
static_assert(sizeof(VQmonStreamMetrics) == 92);
static_assert(offsetof(VQmonStreamMetrics, listeningR) == 40);
static_assert(offsetof(VQmonStreamMetrics, conversationalR) == 41);
static_assert(offsetof(VQmonStreamMetrics, conversationalMos) == 42);
static_assert(offsetof(VQmonStreamMetrics, listeningMos) == 44);
static_assert(offsetof(VQmonStreamMetrics, p862RawMos) == 46);
static_assert(offsetof(VQmonStreamMetrics, burstLossRate) == 48);
static_assert(offsetof(VQmonStreamMetrics, goodPackets) == 60);
static_assert(offsetof(VQmonStreamMetrics, lostPackets) == 64);
static_assert(offsetof(VQmonStreamMetrics, discardedPackets) == 68);

// Second properties block (88 bytes): packet counts and the jitter buffer.
struct VQmonPacketMetrics {
    uint32_t receivedPackets;
    uint32_t lostPackets;
    uint32_t discardedPackets;
    uint32_t duplicatePackets;
    uint32_t outOfOrderPackets;
    uint32_t goodPackets;
    uint32_t earlyPackets; // discarded: the buffer could not hold them
    uint32_t latePackets;  // discarded: arrived after their playout time
    uint32_t dtmfPackets;
    uint32_t silencePackets;   // AMR silence descriptors
    uint32_t talkSpurts;       // packets with the marker bit
    uint32_t timestampJumps;   // timing restarts on a timestamp or sequence discontinuity
    uint32_t jitterBufferMode; // VQMON_JB_FIXED or VQMON_JB_ADAPTIVE
    uint16_t jbMinDelay;       // ms
    uint16_t jbMaxDelay;
    uint16_t jbAvgDelay;
    uint16_t jbCurrentDelay;
    uint16_t jbNominalDelay;  // as configured
    uint16_t jbMaxConfigured; // as configured (ms, or packets in fixed mode)
    uint16_t jitter;          // interarrival jitter (ms)
    uint16_t maxJitter;
    uint32_t packetIntervalUs; // nominal packet interval from the timestamps
    uint32_t highestSequence;  // extended
    uint32_t framesReceived;
    uint32_t durationMs;
    uint32_t reserved;
};
static_assert(sizeof(VQmonPacketMetrics) == 88);
static_assert(offsetof(VQmonPacketMetrics, lostPackets) == 4);
static_assert(offsetof(VQmonPacketMetrics, discardedPackets) == 8);
static_assert(offsetof(VQmonPacketMetrics, earlyPackets) == 24);
static_assert(offsetof(VQmonPacketMetrics, latePackets) == 28);
static_assert(offsetof(VQmonPacketMetrics, jbMinDelay) == 52);
static_assert(offsetof(VQmonPacketMetrics, jbMaxDelay) == 54);
static_assert(offsetof(VQmonPacketMetrics, jbAvgDelay) == 56);
static_assert(offsetof(VQmonPacketMetrics, jbCurrentDelay) == 58);

// Third properties block (24 bytes): the codec as the stream models it.
struct VQmonCodecProperties {
    int32_t codec;
    uint32_t clockRate;   // RTP timestamp units per second
    uint16_t frameUs;     // codec frame
    uint16_t lookaheadUs; // algorithmic delay beyond the frame
    uint8_t wideband;
    uint8_t regionCode;
    int16_t ieX100;   // equipment impairment Ie x 100
    uint16_t bplX100; // packet-loss robustness Bpl x 100
    uint16_t reserved;
    uint32_t ssrc;
};
static_assert(sizeof(VQmonCodecProperties) == 24);

// Fourth properties block (60 bytes): loss in the RFC 3611 burst/gap form and the Gilbert
// model behind the effective loss.
struct VQmonBurstMetrics {
    uint8_t lossRate;       // fraction x 256
    uint8_t discardRate;    // fraction x 256
    uint8_t burstDensity;   // fraction x 256
    uint8_t gapDensity;     // fraction x 256
    uint16_t burstDuration; // ms
    uint16_t gapDuration;   // ms
    uint8_t gmin;
    uint8_t reserved1[3];
    uint32_t bursts;
    uint32_t burstPackets;
    uint32_t burstLosses;
    uint32_t gapPackets;
    uint32_t gapLosses;
    uint32_t lossToLossX65536;     // Gilbert model: P(loss | previous lost)
    uint32_t receivedToLossX65536; // Gilbert model: P(loss | previous received)
    uint32_t lossRuns;             // runs of consecutive lost or discarded packets
    uint32_t longestLossRun;
    uint32_t decidedPackets;
    uint32_t reserved2[2];
};
static_assert(sizeof(VQmonBurstMetrics) == 60);

// Fifth properties block (24 bytes): the delays of the conversational scores (ms).
struct VQmonDelayMetrics {
    uint16_t roundTripDelay;
    uint16_t networkOneWay; // half the round trip
    uint16_t jitterBufferAvg;
    uint16_t codecDelay;
    uint16_t endSystemDelay;
    uint16_t oneWayDelay;   // T of G.107: network + buffer + codec
    uint16_t absoluteDelay; // Ta
    uint16_t echoRoundTrip; // Tr
    uint32_t jitterUs;
    uint32_t maxJitterUs;
};
static_assert(sizeof(VQmonDelayMetrics) == 24);

// Sixth properties block (12 bytes): packet delay variation.
struct VQmonJitterMetrics {
    uint32_t jitterTimestampUnits; // RFC 3550 interarrival jitter in timestamp units
    uint32_t meanAbsPdvUs;         // mean |arrival - expected arrival| of the timed packets
    uint32_t maxAbsPdvUs;
};
static_assert(sizeof(VQmonJitterMetrics) == 12);

// Seventh properties block (16 bytes): the E-model terms of the conversational score, x 100.
struct VQmonEModelTerms {
    int16_t r0;
    int16_t is;
    int16_t id;
    int16_t ieEff;
    int16_t advantage;
    uint16_t pplX100;    // packet-loss probability, percent x 100
    uint16_t burstRX100; // BurstR x 100
    uint16_t reserved;
};
static_assert(sizeof(VQmonEModelTerms) == 16);

// A decoded RTCP XR VoIP-metrics block (28 bytes): the fields of the report block after its
// SSRC, in wire order, with the 16-bit fields in the machine's byte order. The one-byte fields
// keep their wire values (127 stays "unavailable" where RFC 3611 says so; signal and noise
// level are signed dB).
struct VQmonXRVoIPMetrics {
    uint8_t lossRate;
    uint8_t discardRate;
    uint8_t burstDensity;
    uint8_t gapDensity;
    uint16_t burstDuration;
    uint16_t gapDuration;
    uint16_t roundTripDelay;
    uint16_t endSystemDelay;
    int8_t signalLevel;
    int8_t noiseLevel;
    uint8_t residualEchoReturnLoss;
    uint8_t gmin;
    uint8_t rFactor;
    uint8_t externalRFactor;
    uint8_t mosLq;          // tenths
    uint8_t mosCq;          // tenths
    uint8_t receiverConfig; // bits 7-6 loss concealment, 5-4 buffer adaptive, 3-0 buffer rate
    uint8_t reserved;
    uint16_t jbNominal;
    uint16_t jbMaximum;
    uint16_t jbAbsoluteMaximum;
};
static_assert(sizeof(VQmonXRVoIPMetrics) == 28);
static_assert(offsetof(VQmonXRVoIPMetrics, burstDuration) == 4);
static_assert(offsetof(VQmonXRVoIPMetrics, roundTripDelay) == 8);
static_assert(offsetof(VQmonXRVoIPMetrics, endSystemDelay) == 10);
static_assert(offsetof(VQmonXRVoIPMetrics, signalLevel) == 12);
static_assert(offsetof(VQmonXRVoIPMetrics, rFactor) == 16);
static_assert(offsetof(VQmonXRVoIPMetrics, mosLq) == 18);
static_assert(offsetof(VQmonXRVoIPMetrics, receiverConfig) == 20);
static_assert(offsetof(VQmonXRVoIPMetrics, jbNominal) == 22);
static_assert(offsetof(VQmonXRVoIPMetrics, jbAbsoluteMaximum) == 26);

// The body of an RTCP XR VoIP-metrics block after its 4-byte header and SSRC.
constexpr uint32_t VQMON_XR_VOIP_BODY_LENGTH = 28;

// Library start and end. `arrivalUnitsPerSecond` is the unit of the packets' arrival offsets
// (1000000 for microseconds). Cleanup destroys every stream that is left.
int16_t VQmonSAInitializeEx(uint32_t arrivalUnitsPerSecond, uint32_t flags,
                            const VQmonInitParams* params);
int16_t VQmonSACleanup();

// Creates a voice stream; returns its handle, or 0 when the library is not initialised, the
// codec is unknown, an argument is null or the stream table is full.
uint32_t VQmonSAVoiceStreamCreateByEndpointDesc(const VQmonEndpointDesc* endpoint, int32_t codec,
                                                const VQmonJitterBufferDesc* jitterBuffer,
                                                uint32_t flags);

int16_t VQmonSAVoiceStreamGetLocalG107Params(uint32_t stream, VQmonG107Options* options,
                                             VQmonG107Params* params);
// Takes both blocks over, or neither when a value is out of its G.107 range.
int16_t VQmonSAVoiceStreamSetLocalG107Params(uint32_t stream, const VQmonG107Options* options,
                                             const VQmonG107Params* params);

// One received packet: its arrival offset (wraps at 32 bits), RTP sequence number and
// timestamp, the frames it carries and VQMON_PKT_* flags.
int16_t VQmonSAVoiceStreamPacketRcv(uint32_t stream, uint32_t arrivalOffset, uint16_t sequence,
                                    uint32_t timestamp, uint8_t frames, uint8_t flags);

// Brings the properties up to date. `status` (may be null) receives 1 when packets arrived
// since the previous update, else 0.
int16_t VQmonSAVoiceStreamUpdateMetrics(uint32_t stream, uint32_t* status);

// Copies the blocks of the last update; any pointer may be null.
int16_t VQmonSAVoiceStreamGetPropertiesEx(uint32_t stream, VQmonStreamMetrics* metrics,
                                          VQmonPacketMetrics* packets, VQmonCodecProperties* codec,
                                          VQmonBurstMetrics* bursts, VQmonDelayMetrics* delays,
                                          VQmonJitterMetrics* jitter, VQmonEModelTerms* terms);

// Ends the stream: every sequence position still open is decided and the properties are
// brought up to date; further packets are refused. The properties stay readable.
int16_t VQmonSAVoiceStreamTerminate(uint32_t stream, uint32_t reason);
int16_t VQmonSAVoiceStreamDestroy(uint32_t stream);

// Streams that exist now.
uint32_t VQmonSAVoiceStreamCount();

// Where the stream's state lies and how many bytes of it a packet works on, for a caller that
// asks for them ahead of its next packet: an address only, never to be read through. A null
// start when the handle names no stream.
void VQmonSAVoiceStreamLines(uint32_t stream, const void** start, uint32_t* bytes);

// Decodes the body of an RTCP XR VoIP-metrics block (what follows the block's header and
// SSRC). `stream` names the stream the report is about; 0 is accepted. A body shorter than
// VQMON_XR_VOIP_BODY_LENGTH bytes is VQMON_ERR_TOO_SHORT and leaves `out` unchanged.
int16_t VQmonUtilRTCPXRReportDecode(uint32_t stream, uint32_t bodyLength, const uint8_t* body,
                                    VQmonXRVoIPMetrics* out);
