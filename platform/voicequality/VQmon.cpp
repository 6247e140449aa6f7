#include "platform/voicequality/VQmon.h"

#include "platform/voicequality/CodecTable.h"
#include "platform/voicequality/RtcpXrDecode.h"
#include "platform/voicequality/StreamTable.h"
#include "platform/voicequality/VoiceStream.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {

using vqmon::StreamTable;
using vqmon::VoiceStream;

// The library's state between initialise and clean-up. Every call holds the life lock shared;
// initialise and clean-up hold it alone, so no call ever sees a table being torn down.
struct Library {
    std::shared_mutex life;
    std::unique_ptr<StreamTable> table;
    uint32_t region = 0;
    uint32_t arrivalUnitsPerSecond = 1'000'000;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

// Runs `work` on the stream of `handle`; the code of `work`, or why there was none to run.
template <typename Work>
int16_t OnStream(uint32_t handle, Work&& work) {
    Library& library = TheLibrary();
    std::shared_lock life(library.life);
    if (!library.table) {
        return VQMON_ERR_NOT_INITIALISED;
    }
    int16_t code = VQMON_OK;
    if (!library.table->With(handle, [&](VoiceStream& stream) { code = work(stream); })) {
        return VQMON_ERR_BAD_HANDLE;
    }
    return code;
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
    std::unique_lock life(library.life);
    if (library.table) {
        return VQMON_ERR_ALREADY_INITIALISED;
    }
    uint32_t capacity = params->maxStreams == 0 ? VQMON_DEFAULT_MAX_STREAMS : params->maxStreams;
    capacity = std::min(capacity, StreamTable::kMaxCapacity);
    library.table = std::make_unique<StreamTable>(capacity);
    library.region = params->regionCode;
    library.arrivalUnitsPerSecond = arrivalUnitsPerSecond;
    return VQMON_OK;
}

int16_t VQmonSACleanup() {
    Library& library = TheLibrary();
    std::unique_lock life(library.life);
    if (!library.table) {
        return VQMON_ERR_NOT_INITIALISED;
    }
    library.table.reset();
    return VQMON_OK;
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
    std::shared_lock life(library.life);
    if (!library.table) {
        return 0;
    }
    return library.table->Add(std::make_unique<VoiceStream>(
        *info, *endpoint, *jitterBuffer, library.region, library.arrivalUnitsPerSecond));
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
    return OnStream(stream, [&](VoiceStream& s) {
        return s.Receive(arrivalOffset, sequence, timestamp, frames, flags);
    });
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
    std::shared_lock life(library.life);
    if (!library.table) {
        return VQMON_ERR_NOT_INITIALISED;
    }
    return library.table->Remove(stream) ? VQMON_OK : VQMON_ERR_BAD_HANDLE;
}

uint32_t VQmonSAVoiceStreamCount() {
    Library& library = TheLibrary();
    std::shared_lock life(library.life);
    return library.table ? library.table->Count() : 0;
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
