#include "platform/voicequality/VQmon.h"

#include "platform/voicequality/CodecTable.h"
#include "platform/voicequality/RtcpXrDecode.h"
#include "platform/voicequality/StreamTable.h"
#include "platform/voicequality/VoiceStream.h"

#include <atomic>
#include <memory>

namespace {

using vqmon::StreamTable;
using vqmon::VoiceStream;

// The library's state. Start-up and clean-up only open and close the stream table, which
// outlives them, so no call can ever reach freed memory, whatever it races with.
struct Library {
    StreamTable table;
    std::atomic<uint32_t> region{0};
    std::atomic<uint32_t> arrivalUnitsPerSecond{1'000'000};
};

// Made before any code runs, so that finding it costs each call of every packet nothing: no
// guard to test, no call.
constinit Library g_Library;

Library& TheLibrary() {
    return g_Library;
}

// Runs `work` on the stream of `handle`; the code of `work`, or why there was none to run.
template <typename Work>
int16_t OnStream(uint32_t handle, Work&& work) {
    Library& library = TheLibrary();
    if (!library.table.IsOpen()) {
        return VQMON_ERR_NOT_INITIALISED;
    }
    int16_t code = VQMON_OK;
    if (!library.table.With(handle, [&](VoiceStream& stream) { code = work(stream); })) {
        return VQMON_ERR_BAD_HANDLE;
    }
    return code;
}

// The way of a datagram whose stream's slot is held (or that names no stream), apart, so that
// the usual way saves no registers for its wait.
[[gnu::noinline]] int16_t ReceiveWaiting(uint32_t stream, uint32_t arrivalOffset, uint16_t sequence,
                                         uint32_t timestamp, uint8_t frames, uint8_t flags) {
    return OnStream(stream, [&](VoiceStream& s) {
        return s.Receive(arrivalOffset, sequence, timestamp, frames, flags);
    });
}

} // namespace

int16_t VQmonSAInitializeEx(uint32_t arrivalUnitsPerSecond, uint32_t /*flags*/,
                            const VQmonInitParams* params) {
    if (params == nullptr) {
        return VQMON_ERR_NULL_ARGUMENT;
    }
    if (arrivalUnitsPerSecond == 0 || params->regionCode > VQMON_MAX_REGION) {
        return VQMON_ERR_BAD_ARGUMENT;
    }
    Library& library = TheLibrary();
    // Set before the table opens, so that no stream is made with the previous values.
    library.region = params->regionCode;
    library.arrivalUnitsPerSecond = arrivalUnitsPerSecond;
    const uint32_t capacity =
        params->maxStreams == 0 ? VQMON_DEFAULT_MAX_STREAMS : params->maxStreams;
    return library.table.Open(capacity) ? VQMON_OK : VQMON_ERR_ALREADY_INITIALISED;
}

int16_t VQmonSACleanup() {
    return TheLibrary().table.Close() ? VQMON_OK : VQMON_ERR_NOT_INITIALISED;
}

uint32_t VQmonSAVoiceStreamCreateByEndpointDesc(const VQmonEndpointDesc* endpoint, int32_t codec,
                                                const VQmonJitterBufferDesc* jitterBuffer,
                                                uint32_t /*flags*/) {
    if (endpoint == nullptr || jitterBuffer == nullptr) {
        return 0;
    }
    const vqmon::CodecInfo* info = vqmon::FindCodec(codec);
    if (info == nullptr) {
        return 0;
    }
    Library& library = TheLibrary();
    if (!library.table.IsOpen()) {
        return 0;
    }
    return library.table.Add(std::make_unique<VoiceStream>(*info, *endpoint, *jitterBuffer,
                                                           library.region.load(),
                                                           library.arrivalUnitsPerSecond.load()));
}

int16_t VQmonSAVoiceStreamGetLocalG107Params(uint32_t stream, VQmonG107Options* options,
                                             VQmonG107Params* params) {
    if (options == nullptr || params == nullptr) {
        return VQMON_ERR_NULL_ARGUMENT;
    }
    return OnStream(stream, [&](VoiceStream& s) {
        s.GetG107(options, params);
        return VQMON_OK;
    });
}

int16_t VQmonSAVoiceStreamSetLocalG107Params(uint32_t stream, const VQmonG107Options* options,
                                             const VQmonG107Params* params) {
    if (options == nullptr || params == nullptr) {
        return VQMON_ERR_NULL_ARGUMENT;
    }
    return OnStream(stream, [&](VoiceStream& s) { return s.SetG107(*options, *params); });
}

int16_t VQmonSAVoiceStreamPacketRcv(uint32_t stream, uint32_t arrivalOffset, uint16_t sequence,
                                    uint32_t timestamp, uint8_t frames, uint8_t flags) {
    // Every datagram comes here, nearly always to a slot that no one else holds: that way
    // keeps the arguments in their registers, with no wait loop inlined to save them for.
    // Anything else takes the way of every other call, which tells each case apart.
    Library& library = TheLibrary();
    if (library.table.IsOpen()) {
        const StreamTable::Held held = library.table.TryHold(stream);
        if (VoiceStream* s = held.Stream()) {
            return s->Receive(arrivalOffset, sequence, timestamp, frames, flags);
        }
    }
    return ReceiveWaiting(stream, arrivalOffset, sequence, timestamp, frames, flags);
}

int16_t VQmonSAVoiceStreamUpdateMetrics(uint32_t stream, uint32_t* status) {
    return OnStream(stream, [&](VoiceStream& s) {
        s.Update(status);
        return VQMON_OK;
    });
}

int16_t VQmonSAVoiceStreamGetPropertiesEx(uint32_t stream, VQmonStreamMetrics* metrics,
                                          VQmonPacketMetrics* packets, VQmonCodecProperties* codec,
                                          VQmonBurstMetrics* bursts, VQmonDelayMetrics* delays,
                                          VQmonJitterMetrics* jitter, VQmonEModelTerms* terms) {
    return OnStream(stream, [&](VoiceStream& s) {
        s.CopyProperties(metrics, packets, codec, bursts, delays, jitter, terms);
        return VQMON_OK;
    });
}

int16_t VQmonSAVoiceStreamTerminate(uint32_t stream, uint32_t /*reason*/) {
    return OnStream(stream, [&](VoiceStream& s) {
        s.Terminate();
        return VQMON_OK;
    });
}

int16_t VQmonSAVoiceStreamDestroy(uint32_t stream) {
    Library& library = TheLibrary();
    if (!library.table.IsOpen()) {
        return VQMON_ERR_NOT_INITIALISED;
    }
    return library.table.Remove(stream) ? VQMON_OK : VQMON_ERR_BAD_HANDLE;
}

void VQmonSAVoiceStreamLines(uint32_t stream, const void** start, uint32_t* bytes) {
    *start = nullptr;
    *bytes = 0;
    OnStream(stream, [&](VoiceStream& s) {
        *start = &s;
        *bytes = s.PacketBytes();
        return VQMON_OK;
    });
}

uint32_t VQmonSAVoiceStreamCount() {
    return TheLibrary().table.Count();
}

int16_t VQmonUtilRTCPXRReportDecode(uint32_t stream, uint32_t bodyLength, const uint8_t* body,
                                    VQmonXRVoIPMetrics* out) {
    if (out == nullptr || (body == nullptr && bodyLength != 0)) {
        return VQMON_ERR_NULL_ARGUMENT;
    }
    if (stream != 0) {
        const int16_t code = OnStream(stream, [](VoiceStream&) { return VQMON_OK; });
        if (code != VQMON_OK) {
            return code;
        }
    }
    if (!vqmon::DecodeVoIPMetrics(std::span<const uint8_t>(body, bodyLength), *out)) {
        return VQMON_ERR_TOO_SHORT;
    }
    return VQMON_OK;
}
