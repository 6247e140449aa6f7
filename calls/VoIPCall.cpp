#include "calls/VoIPCall.h"

#include "capture/WatchLists.h"

#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"

#include <mutex>

CVoIPCall::CVoIPCall(const CClock_Time& /*time*/) {
    if (CallMediaFactory factory = GetCallMediaFactory())
        m_media = factory(*this);
    Initialize();
    m_protocol = PROTOCOL_NONE;
    BumpCounter(InstanceCounter::VoipCallsCreated);
}

CVoIPCall::~CVoIPCall() {
    LogTrace("Call %08x Source Signal Address = %s, Dest Signal Address = %s, Source LAN Address "
             "= %s, Dest LAN Address = %s",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), GetSourceAddress().c_str(),
             GetDestAddress().c_str(), callerLANAddress.c_str(), calleeLANAddress.c_str());
    BumpCounter(InstanceCounter::VoipCallsDeleted);
}

void CVoIPCall::Initialize() {
    m_registered = 0;
    m_traceRequested = 0;
    SetSignallingFlow(nullptr);
    NoteReplay();
    SetStartTimeSeconds(0);
    if (!IsReplay())
        SetStartTimeSeconds(NowSeconds());
    SetEndTimeSeconds(0);
    m_answerTime = 0;
    m_disconnectTime = 0;
    for (auto& stamp : m_stamps)
        stamp = 0;
    m_dialTime = 0;
    m_registrar.clear();
    m_registrationTime = 0;
    m_registrationTTL = 0;
    for (auto& counter : m_counters)
        counter = 0;
    countedAsAudio = 0;
    countedAsVideo = 0;
    // Emptied in place: a reader may still hold a text of the call it was.
    if (m_texts)
        *m_texts = Texts();
    m_sourceEndpoint.reset();
    m_destEndpoint.reset();
    m_terminator.store(TERMINATOR_UNKNOWN, std::memory_order_relaxed);
    m_isRegistration = 0;
    m_overallScore = 0;
    m_signallingScore = 0;
    m_mediaScore = 0;
    if (m_media)
        m_media->Initialize(*this);
}

namespace {
std::atomic<CallMediaFactory> g_callMediaFactory{nullptr};
} // namespace

void SetCallMediaFactory(CallMediaFactory factory) {
    g_callMediaFactory.store(factory);
}

CallMediaFactory GetCallMediaFactory() {
    return g_callMediaFactory.load();
}

std::shared_ptr<CVoIPCall> CVoIPCall::Self() {
    return std::static_pointer_cast<CVoIPCall>(weak_from_this().lock());
}

void CVoIPCall::Post(unsigned id, int64_t wParam) {
    std::shared_ptr<CVoIPCall> self = Self();
    if (!self) {
        // A call that nobody shares cannot be handed to the view: it would be freed under it.
        LogWarning("Call %08x: message %u not posted, the call is not shared.",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), id);
        return;
    }
    MessageBus::PostViewMessage(id, wParam, std::move(self));
}

int64_t CVoIPCall::TimeOrNow(const CClock_Time& time) {
    return IsReplay() ? time.GetSeconds() : NowSeconds();
}

void CVoIPCall::SetEndTimeFrom(const CClock_Time& time) {
    if (IsComplete())
        return;
    SetEndTimeSeconds(TimeOrNow(time));
    // The end stamp keeps the microseconds of the message that ended the call, whatever way
    // it ended; a timer's end has no message time and leaves it to the seconds above.
    if (time.GetTime() != 0)
        SetEndTime(time);
}

void CVoIPCall::RecordFailure(int code, const std::string& text) {
    SetErrorFlag(1);
    SetState(STATE_ERROR);
    AddError(text);
    SetErrorCode(code);
}

void CVoIPCall::WatchIfMatched() {
    if (IsWatched())
        return;
    std::string field;
    std::string value;
    bool hasEntry = false;
    {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        if (g_Watches.empty() || MatchWatches(g_Watches, field, value, hasEntry) == 0)
            return;
    }
    SetWatched();
    LogDebug("Call %08x watched, triggered by a '%s' field with a value of '%s'.",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), field.c_str(),
             value.c_str());
}

void CVoIPCall::CallStarted() {
    WatchIfMatched();
    Post(UM_ADD_CALL);
}

void CVoIPCall::CallUpdated() {
    WatchIfMatched();
    Post(UM_UPDATE_CALL);
}

void CVoIPCall::CallSucceeded(CClock_Time /*time*/, int notify) {
    if (GetState() == STATE_COMPLETED)
        g_CallsCompleted.fetch_add(1, std::memory_order_relaxed);
    g_TotalCalls.fetch_add(1, std::memory_order_relaxed);
    if (notify != 0 && !IsQuiet())
        Post(UM_CALL_SUCCESS);
}

void CVoIPCall::CallFailed(int code, const std::string& /*text*/, CClock_Time /*time*/) {
    if (GetState() == STATE_COMPLETED)
        g_CallsCompleted.fetch_add(1, std::memory_order_relaxed);
    g_TotalCalls.fetch_add(1, std::memory_order_relaxed);
    Post(UM_CALL_ERROR, code);
}

std::string CVoIPCall::GetSourceName() const {
    return "Unknown Call Type";
}

std::string CVoIPCall::GetDestName() const {
    return "Unknown Call Type";
}

std::string CVoIPCall::GetCallTerminatorText() const {
    switch (GetCallTerminator()) {
    case TERMINATOR_SOURCE:
        return "Source";
    case TERMINATOR_DESTINATION:
        return "Destination";
    default:
        return IsComplete() ? "Unknown" : "";
    }
}

std::string& CVoIPCall::TextCache(Text text) {
    if (!m_texts)
        m_texts = std::make_unique<Texts>();
    return m_texts->intervals[text];
}

const std::string& CVoIPCall::GetTraceFileName() const {
    static const std::string kNone;
    return m_texts ? m_texts->traceFileName : kNone;
}

void CVoIPCall::SetTraceFileName(const std::string& name) {
    if (!m_texts)
        m_texts = std::make_unique<Texts>();
    m_texts->traceFileName = name;
}

void CVoIPCall::SetRegistrar(const std::string& registrar) {
    m_registrar = registrar;
    SetLabelValue("Registrar", registrar);
}

void CVoIPCall::SetSourceEndpoint(std::shared_ptr<CEndpoint> endpoint) {
    m_sourceEndpoint = std::move(endpoint);
}

void CVoIPCall::SetDestEndpoint(std::shared_ptr<CEndpoint> endpoint) {
    m_destEndpoint = std::move(endpoint);
}
