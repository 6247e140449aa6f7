#include "media/Metric.h"

#include "calls/SipCall.h"
#include "core/ViewMessages.h"
#include "h323/H323Call.h"
#include "media/AlarmThresholds.h"
#include "media/AlertAlarm.h"
#include "platform/MessageBus.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

const char* const kRaiseSuffix[] = {" High Alarm", " High Alert", " Low Alarm", " Low Alert"};

// The call id of a SIP or H.323 owner; null for any other owner, or none. Read in place: a
// series set up like the one before it keeps that one's block, and copies nothing.
const std::string* SignalledCallId(const CVoIPCall* owner) {
    if (owner == nullptr)
        return nullptr;
    if (const auto* sip = dynamic_cast<const CSipCall*>(owner))
        return &sip->GetCallID();
    if (const auto* h323 = dynamic_cast<const CH323Call*>(owner))
        return &h323->GetCallID();
    return nullptr;
}

constexpr std::string_view kUnknownCall = "Unknown";
constexpr std::string_view kRogueParty = "Rogue";

// An H.323 party: its E.164 number, or its H.323 ID when it has none.
const std::string& H323Party(const std::string& e164, const std::string& h323Id) {
    return e164.empty() ? h323Id : e164;
}

// The parties and call of the owner, as an event names them.
void FillFromOwner(const CVoIPCall* owner, CAlertAlarm& event) {
    if (const auto* sip = dynamic_cast<const CSipCall*>(owner)) {
        event.SetCallID(sip->GetCallID());
        event.SetSourceID(sip->GetFullSourceURI());
        event.SetSourceName(sip->GetSourceDisplayName());
        event.SetDestID(sip->GetDestURI());
        event.SetDestName(sip->GetDestDisplayName());
    } else if (const auto* h323 = dynamic_cast<const CH323Call*>(owner)) {
        const std::string& source = H323Party(h323->sourceE164, h323->sourceH323Id);
        const std::string& dest = H323Party(h323->destE164, h323->destH323Id);
        event.SetCallID(h323->GetConferenceID());
        event.SetSourceID(source);
        event.SetSourceName(source);
        event.SetDestID(dest);
        event.SetDestName(dest);
    }
}

void PostEvents(const std::vector<std::shared_ptr<CAlertAlarm>>& events, bool removal) {
    for (const auto& event : events) {
        unsigned id = event->IsAlarm() ? (removal ? UM_DELETE_ALARM : UM_ADD_ALARM)
                                       : (removal ? UM_DELETE_ALERT : UM_ADD_ALERT);
        MessageBus::PostViewMessage(id, 0, event);
    }
}

} // namespace

// A call holds some fifty series: two cache lines each, the first one a sample's.
static_assert(sizeof(CMetric) == 128);

// Every member starts as a reset leaves it.
CMetric::CMetric() = default;

CMetric::~CMetric() {
    // The view owns the events; it drops each once told that its series is gone.
    if (m_watch)
        PostEvents(m_watch->events, true);
}

void CMetric::SwapSeries(CMetric& other) {
    if (&other == this)
        return;
    // Both locks, in one order, so that a reader of either sees its series whole.
    CMetric& first = this < &other ? *this : other;
    CMetric& second = this < &other ? other : *this;
    std::lock_guard firstLock(first.m_mutex);
    std::lock_guard secondLock(second.m_mutex);
    const auto swapAtomic = [](auto& a, auto& b) {
        const auto value = a.load(std::memory_order_relaxed);
        a.store(b.load(std::memory_order_relaxed), std::memory_order_relaxed);
        b.store(value, std::memory_order_relaxed);
    };
    std::swap(m_calmLow, other.m_calmLow);
    std::swap(m_calmHigh, other.m_calmHigh);
    swapAtomic(m_maximum, other.m_maximum);
    swapAtomic(m_minimum, other.m_minimum);
    swapAtomic(m_mean, other.m_mean);
    swapAtomic(m_last, other.m_last);
    swapAtomic(m_held, other.m_held);
    swapAtomic(m_lastSampleTime, other.m_lastSampleTime);
    swapAtomic(m_phase, other.m_phase);
    swapAtomic(m_extremesSet, other.m_extremesSet);
    swapAtomic(m_checks, other.m_checks);
    swapAtomic(m_warmUp, other.m_warmUp);
    swapAtomic(m_warmUpMinimum, other.m_warmUpMinimum);
    swapAtomic(m_warmUpMaximum, other.m_warmUpMaximum);
    m_thresholds.Swap(other.m_thresholds);
    m_parties.swap(other.m_parties);
    m_label.Swap(other.m_label);
    m_watch.swap(other.m_watch);
    // The events raised stay with the series the view knows them by: it drops them when that
    // series goes, and a piece set aside may go before its channel. The machines move.
    if (m_watch || other.m_watch) {
        if (!m_watch)
            m_watch = std::make_unique<Watch>();
        if (!other.m_watch)
            other.m_watch = std::make_unique<Watch>();
        m_watch->events.swap(other.m_watch->events);
    }
    // The count last, as a sample writes it: a reader that sees it sees the figures with it.
    const int64_t count = m_count.load(std::memory_order_relaxed);
    m_count.store(other.m_count.load(std::memory_order_relaxed), std::memory_order_release);
    other.m_count.store(count, std::memory_order_release);
}

void CMetric::Reset() {
    std::lock_guard lock(m_mutex);
    ResetLocked();
}

void CMetric::ResetLocked() {
    SetRelaxed(m_warmUp, 0);
    SetRelaxed<int64_t>(m_held, 0);
    SetRelaxed<uint8_t>(m_phase, kLeadingZeros);
    SetRelaxed(m_extremesSet, false);
    SetRelaxed(m_mean, 0.0);
    SetRelaxed(m_minimum, 0.0);
    SetRelaxed(m_maximum, 0.0);
    SetRelaxed(m_warmUpMinimum, std::numeric_limits<double>::infinity());
    SetRelaxed(m_warmUpMaximum, -std::numeric_limits<double>::infinity());
    SetRelaxed(m_last, 0.0);
    m_count.store(0, std::memory_order_release);
    m_thresholds.Clear();
    if (m_watch)
        m_watch->running = false;
    SetRelaxed<uint8_t>(m_checks, 0);
    m_label.Clear();
    m_parties.reset();
    RefreshCalm();
}

std::shared_ptr<const CMetric::Parties> CMetric::ShareParties(const PartiesView& parties) {
    // Weak, so that the last block goes with the last series that uses it.
    thread_local std::weak_ptr<const Parties> last;
    if (auto shared = last.lock(); shared && parties.Names(*shared))
        return shared;
    Parties made;
    made.owner = parties.owner;
    const std::string_view texts[] = {parties.callId, parties.partyText, parties.sourceAddress,
                                      parties.destAddress};
    made.texts.reserve(texts[0].size() + texts[1].size() + texts[2].size() + texts[3].size());
    for (int i = 0; i < 4; ++i) {
        made.texts += texts[i];
        if (i < 3)
            made.ends[i] = static_cast<uint32_t>(made.texts.size());
    }
    made.sourcePort = parties.sourcePort;
    made.destPort = parties.destPort;
    auto shared = std::make_shared<const Parties>(std::move(made));
    last = shared;
    return shared;
}

namespace {

// What the shared values need of their type and of the keys that name them: a hash, whether a
// value is the one a key names, which key names the empty value, and the value a key names.
// Here for a value with a view of it as its key.
template <class Value>
struct SharedTraits {
    template <class Key>
    static size_t Hash(const Key& key) {
        return key.Hash();
    }
    template <class Key>
    static bool Equal(const Value& value, const Key& key) {
        return value.Names(key);
    }
    template <class Key>
    static bool Empty(const Key& key) {
        return key.Empty();
    }
    template <class Key>
    static Value Make(const Key& key) {
        return Value(key);
    }
};

// The hash only picks a value's two places among a thread's recent blocks, and a value found in
// neither takes a block of its own: a few words of it spread well enough, at a fraction of the
// cost of hashing every byte.
size_t MixWords(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    uint64_t h = a * 0x9E3779B97F4A7C15u ^ b * 0xC2B2AE3D27D4EB4Fu ^ c * 0x165667B19E3779F9u ^
                 d * 0xD6E8FEB86659FD93u;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return static_cast<size_t>(h ^ (h >> 32));
}

uint64_t WordAt(const char* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The first, middle and last eight bytes with the length; a shorter text whole.
// `extra` goes in with the length: what else tells values of the same text apart.
size_t HashText(std::string_view text, uint64_t extra) {
    const size_t size = text.size();
    const uint64_t last = size ^ extra << 16;
    if (size < 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data(), size);
        return MixWords(word, 0, 0, last);
    }
    return MixWords(WordAt(text.data()), WordAt(text.data() + size / 2 - 4),
                    WordAt(text.data() + size - 8), last);
}

// Thresholds are told apart by their bits, so that a series reads back exactly what it was given.
template <>
struct SharedTraits<std::array<double, 4>> {
    using Array = std::array<double, 4>;
    static size_t Hash(const Array& values) {
        uint64_t words[4];
        static_assert(sizeof words == sizeof(Array));
        std::memcpy(words, values.data(), sizeof words);
        return MixWords(words[0], words[1], words[2], words[3]);
    }
    static bool Equal(const Array& a, const Array& b) {
        return std::memcmp(a.data(), b.data(), sizeof(Array)) == 0;
    }
    static bool Empty(const Array& values) { return Equal(values, Array{}); }
    static const Array& Make(const Array& values) { return values; }
};

} // namespace

size_t CMetric::Label::View::Hash() const {
    const auto small = [](int16_t value) { return uint64_t{static_cast<uint16_t>(value)}; };
    return HashText(text, small(component) | small(metricKind) << 16 | small(source) << 32);
}

template <class Value>
struct CMetric::Shared<Value>::Block {
    explicit Block(const Value& v) : value(v) {}
    explicit Block(Value&& v) : value(std::move(v)) {}
    std::atomic<int64_t> holders{1};
    const Value value;
};

// The blocks a thread made or took lately, in places chosen by the value's hash: a stream's
// series take their values in turn, so a single place would hold only the last one. Each place
// holds its block, so that the next stream's series find it. A value may sit in either of two
// places: a call's dozen texts, one place each, would often fall on the same place and push
// each other out, so that every stream made blocks of its own.
template <class Value>
class CMetric::Shared<Value>::Recent {
public:
    Recent() = default;
    Recent(const Recent&) = delete;
    Recent& operator=(const Recent&) = delete;
    ~Recent() {
        for (Block* block : m_places)
            Release(block);
    }

    template <class Key>
    Block* Take(const Key& key) {
        const size_t hash = Traits::Hash(key);
        Block*& first = m_places[hash % kPlaces];
        Block*& second = m_places[(hash / kPlaces) % kPlaces];
        Block** place = nullptr;
        if (Holds(first, key)) {
            place = &first;
        } else if (Holds(second, key)) {
            place = &second;
        } else {
            // An empty place first; else the second, so that a value that keeps its first
            // place is not pushed out by one that only shares the second.
            place = first == nullptr ? &first : &second;
            Release(*place);
            *place = new Block(Traits::Make(key));
        }
        (*place)->holders.fetch_add(1, std::memory_order_relaxed);
        return *place;
    }

private:
    using Traits = SharedTraits<Value>;
    static constexpr size_t kPlaces = 64;
    template <class Key>
    static bool Holds(const Block* block, const Key& key) {
        return block != nullptr && Traits::Equal(block->value, key);
    }

    std::array<Block*, kPlaces> m_places{};
};

template <class Value>
const Value& CMetric::Shared<Value>::Get() const {
    static const Value kEmpty{};
    return m_block != nullptr ? m_block->value : kEmpty;
}

template <class Value>
template <class Key>
void CMetric::Shared<Value>::Set(const Key& key) {
    thread_local Recent recent;
    Block* taken = SharedTraits<Value>::Empty(key) ? nullptr : recent.Take(key);
    Release(m_block);
    m_block = taken;
}

template <class Value>
void CMetric::Shared<Value>::Clear() {
    Release(m_block);
    m_block = nullptr;
}

template <class Value>
void CMetric::Shared<Value>::Release(Block* block) {
    // The last holder frees it; the acquire orders its reads of the value before the free.
    if (block != nullptr && block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
}

template class CMetric::Shared<CMetric::Label>;
template class CMetric::Shared<CMetric::Thresholds>;

const CMetric::Parties& CMetric::PartiesLocked() const {
    static const Parties kNone;
    return m_parties ? *m_parties : kNone;
}

template <class Change>
void CMetric::ChangeParties(Change change) {
    // The view reads the block in hand, which stays until the new one takes its place.
    PartiesView parties(PartiesLocked());
    change(parties);
    m_parties = ShareParties(parties);
}

double CMetric::ThresholdLocked(MachineIndex index) const {
    return m_thresholds.Get()[index];
}

void CMetric::SetThresholdsLocked(MachineIndex alert, double alertValue, MachineIndex alarm,
                                  double alarmValue) {
    Thresholds values = m_thresholds.Get();
    values[alert] = alertValue;
    values[alarm] = alarmValue;
    m_thresholds.Set(values);
}

void CMetric::Setup(const std::string& text, int32_t warmUp, CVoIPCall* owner,
                    const std::string& sourceAddress, int sourcePort,
                    const std::string& destAddress, int destPort, const std::string& partyText,
                    const CClock_Time& /*startTime*/, int component, int metricKind, int source) {
    Setup(Name(owner, sourceAddress, sourcePort, destAddress, destPort, partyText), text, warmUp,
          component, metricKind, source);
}

CMetric::Naming CMetric::Name(CVoIPCall* owner, const std::string& sourceAddress, int sourcePort,
                              const std::string& destAddress, int destPort,
                              const std::string& partyText) {
    const std::string* callId = SignalledCallId(owner);
    const PartiesView parties{owner,
                              callId != nullptr ? std::string_view(*callId) : kUnknownCall,
                              callId != nullptr ? std::string_view(partyText) : kRogueParty,
                              sourceAddress,
                              destAddress,
                              sourcePort,
                              destPort};
    return Naming(ShareParties(parties));
}

void CMetric::SetWarmUpLocked(int32_t warmUp) {
    SetRelaxed(m_warmUp, warmUp);
    if (Relaxed(m_phase) == kSteady) {
        SetRelaxed<uint8_t>(m_phase, kHolding);
        RefreshCalm();
    }
}

void CMetric::Setup(const Naming& naming, const std::string& text, int32_t warmUp, int component,
                    int metricKind, int source) {
    std::lock_guard lock(m_mutex);
    SetLabelLocked(text, component, metricKind, source);
    SetWarmUpLocked(warmUp);
    m_parties = naming.m_parties;
}

void CMetric::SetLabelLocked(const std::string& text, int component, int metricKind, int source) {
    m_label.Set(Label::View{text, static_cast<int16_t>(component), static_cast<int16_t>(metricKind),
                            static_cast<int16_t>(source)});
}

void CMetric::Setup2(const std::string& text, CVoIPCall* owner, const CClock_Time& /*startTime*/,
                     int component, int metricKind, int source) {
    Setup(NameShort(owner), text, 0, component, metricKind, source);
}

CMetric::Naming CMetric::NameShort(CVoIPCall* owner) {
    const std::string* callId = SignalledCallId(owner);
    const std::string partyText =
        owner != nullptr ? owner->GetSourceName() : std::string("Unknown User");
    const std::string_view id = callId != nullptr ? std::string_view(*callId) : kUnknownCall;
    return Naming(ShareParties(PartiesView{owner, id, partyText, {}, {}, 0, 0}));
}

void CMetric::SetupLike(const CMetric& model, const std::string& text, int component,
                        int metricKind) {
    int32_t warmUp = 0;
    std::shared_ptr<const Parties> parties;
    int source = -1;
    {
        std::lock_guard lock(model.m_mutex);
        warmUp = Relaxed(model.m_warmUp);
        parties = model.m_parties;
        source = model.m_label.Get().source;
    }
    std::lock_guard lock(m_mutex);
    SetLabelLocked(text, component, metricKind, source);
    SetWarmUpLocked(warmUp);
    m_parties = std::move(parties);
}

void CMetric::SetHighThresholds(double alert, double alarm) {
    std::lock_guard lock(m_mutex);
    SetThresholdsLocked(HIGH_ALERT, alert, HIGH_ALARM, alarm);
    SetRelaxed<uint8_t>(m_checks, Relaxed(m_checks) | kHighCheck);
    RefreshCalm();
}

void CMetric::SetLowThresholds(double alert, double alarm) {
    std::lock_guard lock(m_mutex);
    SetThresholdsLocked(LOW_ALERT, alert, LOW_ALARM, alarm);
    SetRelaxed<uint8_t>(m_checks, Relaxed(m_checks) | kLowCheck);
    RefreshCalm();
}

void CMetric::AddSample(double value, const CClock_Time& time, int check) {
    // A quotient of nothing (0/0, x/0) is no measurement; taken in, it would stay in the mean
    // for the rest of the stream.
    if (!std::isfinite(value))
        return;
    EventList raised;
    {
        std::lock_guard lock(m_mutex);
        if (!TakeSample(value, time) || check != 1)
            return;
        // A low event names the minimum, a high one the maximum: both already take the sample.
        const uint8_t checks = Relaxed(m_checks);
        if ((checks & kLowCheck) != 0)
            CheckLow(raised);
        if ((checks & kHighCheck) != 0)
            CheckHigh(raised);
    }
    PostEvents(raised, false);
}

void CMetric::AddSampleAloneFully(double value, const CClock_Time& time, int check) {
    if (check == 1 && Relaxed(m_checks) != 0)
        AddCheckedSampleAlone(value, time);
    else if (std::isfinite(value))
        TakeSample(value, time);
}

void CMetric::AddCheckedSampleAlone(double value, const CClock_Time& time) {
    if (!std::isfinite(value))
        return;
    // The thresholds, the checks and the machines change on this thread alone, so they are read
    // here without the lock. With no machine running, a sample beyond no threshold it is checked
    // against moves none: it changes only the figures, as it would under the lock.
    const bool running = m_watch && m_watch->running;
    if (!running) {
        const Thresholds& thresholds = m_thresholds.Get();
        const uint8_t checks = Relaxed(m_checks);
        const bool low = (checks & kLowCheck) != 0 &&
                         (value < thresholds[LOW_ALARM] || value < thresholds[LOW_ALERT]);
        const bool high = (checks & kHighCheck) != 0 &&
                          (value > thresholds[HIGH_ALARM] || value > thresholds[HIGH_ALERT]);
        if (!low && !high) {
            TakeSample(value, time);
            return;
        }
    }
    AddSample(value, time, 1);
}

void CMetric::RefreshCalm() {
    if (Relaxed(m_phase) != kSteady || (m_watch && m_watch->running)) {
        m_calmLow = std::numeric_limits<float>::infinity();
        m_calmHigh = -std::numeric_limits<float>::infinity();
        return;
    }
    // A threshold that is not a number catches no sample, as no comparison with it holds.
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    const Thresholds& thresholds = m_thresholds.Get();
    const uint8_t checks = Relaxed(m_checks);
    if ((checks & kLowCheck) != 0) {
        for (const MachineIndex index : {LOW_ALARM, LOW_ALERT})
            if (thresholds[index] > low)
                low = thresholds[index];
    }
    if ((checks & kHighCheck) != 0) {
        for (const MachineIndex index : {HIGH_ALARM, HIGH_ALERT})
            if (thresholds[index] < high)
                high = thresholds[index];
    }
    m_calmLow = static_cast<float>(low);
    m_calmHigh = static_cast<float>(high);
}

CClock_Time CMetric::LastSampleTime() const {
    CClock_Time time;
    time.SetTime(Relaxed(m_lastSampleTime));
    return time;
}

void CMetric::CheckHigh(EventList& raised) {
    if (RunMachine(HIGH_ALARM, raised) == Step::EndCheck)
        return;
    RunMachine(HIGH_ALERT, raised);
}

void CMetric::CheckLow(EventList& raised) {
    if (RunMachine(LOW_ALARM, raised) == Step::EndCheck)
        return;
    RunMachine(LOW_ALERT, raised);
}

int64_t CMetric::MachineDuration(const Machine& machine) const {
    const CClock_Time end = machine.judgedSet ? machine.judged : LastSampleTime();
    CClock_Time difference;
    difference.SetDifference(machine.start.GetTime(), end.GetTime());
    return difference.GetTime() / 1000;
}

CMetric::Step CMetric::RunMachine(MachineIndex index, EventList& raised) {
    const double threshold = ThresholdLocked(index);
    const bool high = index == HIGH_ALARM || index == HIGH_ALERT;
    const double last = Relaxed(m_last);
    const bool beyond = high ? last > threshold : last < threshold;
    const bool back = high ? last < threshold : last > threshold;
    // Without machines every machine is idle, and an idle machine moves only on a sample beyond.
    if (!m_watch || !m_watch->running) {
        if (!beyond)
            return Step::Continue;
        if (!m_watch)
            m_watch = std::make_unique<Watch>();
        m_watch->machines = {};
        m_watch->running = true;
        RefreshCalm();
    }
    Machine& machine = m_watch->machines[index];

    if (beyond && !machine.pending) {
        machine.pending = true;
        machine.start = LastSampleTime();
        return Step::EndCheck;
    }
    if (back && machine.pending) {
        // A raised machine stays raised until Reset, even when a sample stamped earlier than
        // its start (a replay, merged adapters) makes the exceedance look short.
        if (machine.raised)
            return Step::EndCheck;
        machine.judged = LastSampleTime();
        machine.judgedSet = true;
        machine.duration = MachineDuration(machine);
        if (machine.duration > kPersistence) {
            Raise(index, raised);
            machine.raised = true;
        } else {
            machine.pending = false;
            machine.raised = false;
            machine.judgedSet = false;
            machine.judged = 0;
        }
        return Step::EndCheck;
    }
    machine.duration = MachineDuration(machine);
    if (!back && machine.pending && !machine.raised && machine.duration > kPersistence) {
        machine.judged = LastSampleTime();
        machine.judgedSet = true;
        Raise(index, raised);
        machine.raised = true;
    }
    return Step::Continue;
}

void CMetric::Raise(MachineIndex index, EventList& raised) {
    const bool alarm = index == HIGH_ALARM || index == LOW_ALARM;
    const bool high = index == HIGH_ALARM || index == HIGH_ALERT;
    const Parties& parties = PartiesLocked();
    if (parties.owner == nullptr &&
        !(alarm ? g_AlarmThresholds.GetRogueAlarms() : g_AlarmThresholds.GetRogueAlerts()))
        return;

    const Machine& machine = m_watch->machines[index];
    const Label& label = m_label.Get();
    auto event =
        std::make_shared<CAlertAlarm>(alarm ? CAlertAlarm::KIND_ALARM : CAlertAlarm::KIND_ALERT);
    event->SetText(label.text + kRaiseSuffix[index]);
    event->SetTime(machine.start);
    event->SetDuration(machine.duration);
    event->SetSourceAddress(std::string(parties.SourceAddress()));
    event->SetSourcePort(parties.sourcePort);
    event->SetDestAddress(std::string(parties.DestAddress()));
    event->SetDestPort(parties.destPort);
    event->SetThreshold(ThresholdLocked(index));
    event->SetValue(Relaxed(high ? m_maximum : m_minimum));
    FillFromOwner(parties.owner, *event);
    if (index == HIGH_ALARM) {
        event->SetCallID(std::string(parties.CallId()));
        event->SetSourceName(std::string(parties.PartyText()));
    }
    event->SetComponent(label.component);
    event->SetMetric(label.metricKind);
    event->SetSource(label.source);
    if (const char* keyName = KeyName(label.component, label.metricKind))
        event->SetKeyName(keyName);
    m_watch->events.push_back(event);
    raised.push_back(std::move(event));
}

const char* CMetric::KeyName(int component, int metricKind) {
    const bool audio = component == COMPONENT_AUDIO;
    if (!audio && component != COMPONENT_VIDEO)
        return nullptr;
    switch (metricKind) {
    case METRIC_BANDWIDTH:
        return audio ? "audio.bandwidth" : "video.bandwidth";
    case METRIC_JITTER:
        return audio ? "audio.jitter" : "video.jitter";
    case METRIC_INTERVAL:
        return audio ? "audio.interval" : "video.interval";
    case METRIC_PACKET_LOSS:
        return audio ? "audio.packetloss" : "video.packetloss";
    case METRIC_BURST_LOSS:
        return audio ? "audio.burstloss" : "video.burstloss";
    case METRIC_LISTENING_MOS:
        return audio ? "audio.lmos" : "undefined.alert.alarm";
    case METRIC_LISTENING_R_FACTOR:
        return audio ? "audio.lrfactor" : "undefined.alert.alarm";
    case METRIC_ONE_WAY:
        return audio ? "audio.oneway" : "video.oneway";
    default:
        return "undefined.alert.alarm";
    }
}

std::string& CMetric::MakeKeyName(int component, int metricKind, std::string& buffer) {
    if (const char* name = KeyName(component, metricKind))
        buffer = name;
    return buffer;
}

int64_t CMetric::GetCount() const {
    return m_count.load(std::memory_order_acquire);
}

double CMetric::GetMean() const {
    return Relaxed(m_mean);
}

// A sample goes either to the warm-up's extremes or to those past it (a warm-up set anew
// without a reset may put later samples back within it), so together they hold every sample;
// none held reads 0.
double CMetric::AllHeldMinimum() const {
    double minimum = Relaxed(m_warmUpMinimum);
    if (Relaxed(m_extremesSet))
        minimum = std::min(minimum, Relaxed(m_minimum));
    return std::isinf(minimum) ? 0.0 : minimum;
}

double CMetric::AllHeldMaximum() const {
    double maximum = Relaxed(m_warmUpMaximum);
    if (Relaxed(m_extremesSet))
        maximum = std::max(maximum, Relaxed(m_maximum));
    return std::isinf(maximum) ? 0.0 : maximum;
}

// A series that has not outlived its warm-up (a short stream) shows the extremes of all it
// holds: its true range, never a maximum of 0 below a mean of 12.
double CMetric::GetMin() const {
    const int64_t count = GetCount();
    if (count == 0)
        return 0.0;
    return count <= Relaxed(m_warmUp) ? AllHeldMinimum() : Relaxed(m_minimum);
}

double CMetric::GetMax() const {
    const int64_t count = GetCount();
    if (count == 0)
        return 0.0;
    return count <= Relaxed(m_warmUp) ? AllHeldMaximum() : Relaxed(m_maximum);
}

int64_t CMetric::GetWarmUp() const {
    return Relaxed(m_warmUp);
}

CClock_Time CMetric::GetLastSampleTime() const {
    return LastSampleTime();
}

double CMetric::GetHighAlertThreshold() const {
    std::lock_guard lock(m_mutex);
    return ThresholdLocked(HIGH_ALERT);
}

double CMetric::GetHighAlarmThreshold() const {
    std::lock_guard lock(m_mutex);
    return ThresholdLocked(HIGH_ALARM);
}

double CMetric::GetLowAlertThreshold() const {
    std::lock_guard lock(m_mutex);
    return ThresholdLocked(LOW_ALERT);
}

double CMetric::GetLowAlarmThreshold() const {
    std::lock_guard lock(m_mutex);
    return ThresholdLocked(LOW_ALARM);
}

bool CMetric::IsHighCheckEnabled() const {
    return (Relaxed(m_checks) & kHighCheck) != 0;
}

bool CMetric::IsLowCheckEnabled() const {
    return (Relaxed(m_checks) & kLowCheck) != 0;
}

void CMetric::SetText(const std::string& partyText) {
    std::lock_guard lock(m_mutex);
    ChangeParties([&](PartiesView& parties) { parties.partyText = partyText; });
}

void CMetric::SetDescription(const std::string& text) {
    std::lock_guard lock(m_mutex);
    const Label& label = m_label.Get();
    m_label.Set(Label::View{text, label.component, label.metricKind, label.source});
}

void CMetric::SetCallID(const std::string& callId) {
    std::lock_guard lock(m_mutex);
    ChangeParties([&](PartiesView& parties) { parties.callId = callId; });
}

void CMetric::SetSourceAddress(const std::string& address) {
    std::lock_guard lock(m_mutex);
    ChangeParties([&](PartiesView& parties) { parties.sourceAddress = address; });
}

void CMetric::SetDestAddress(const std::string& address) {
    std::lock_guard lock(m_mutex);
    ChangeParties([&](PartiesView& parties) { parties.destAddress = address; });
}

std::string CMetric::GetText() const {
    std::lock_guard lock(m_mutex);
    return m_label.Get().text;
}

std::string CMetric::GetCallID() const {
    std::lock_guard lock(m_mutex);
    return std::string(PartiesLocked().CallId());
}

std::string CMetric::GetPartyText() const {
    std::lock_guard lock(m_mutex);
    return std::string(PartiesLocked().PartyText());
}

std::string CMetric::GetSourceAddress() const {
    std::lock_guard lock(m_mutex);
    return std::string(PartiesLocked().SourceAddress());
}

std::string CMetric::GetDestAddress() const {
    std::lock_guard lock(m_mutex);
    return std::string(PartiesLocked().DestAddress());
}

int CMetric::GetComponent() const {
    std::lock_guard lock(m_mutex);
    return m_label.Get().component;
}

int CMetric::GetMetricKind() const {
    std::lock_guard lock(m_mutex);
    return m_label.Get().metricKind;
}

int CMetric::GetSource() const {
    std::lock_guard lock(m_mutex);
    return m_label.Get().source;
}

size_t CMetric::GetEventCount() const {
    std::lock_guard lock(m_mutex);
    return m_watch ? m_watch->events.size() : 0;
}
