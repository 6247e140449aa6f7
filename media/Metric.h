#pragma once

#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"
#include "platform/SpinLock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CAlertAlarm;
class CVoIPCall;

// One measured quantity of a media stream, an RTCP channel, a call or the whole process: a
// count, a running mean, the extremes and the last value of its samples, and four threshold
// machines (high and low, alert and alarm). An exceedance that lasts longer than the
// persistence time raises one event, which the series posts to the main view (UM_ADD_ALERT,
// UM_ADD_ALARM) and keeps a reference to; when the series goes away it posts each kept event
// again (UM_DELETE_ALERT, UM_DELETE_ALARM) so that the view drops it.
//
// Samples come from the IP thread and from call timers; views and report writers read from
// their own threads. Writers take the series' own lock (a one-byte lock: a call holds some fifty
// series), except the one thread that feeds a series alone (AddSampleAlone); the figures (count,
// mean, extremes, last value and time) are read without it. Events are posted outside the lock.
//
// The owner call is not owned: a series lives inside its owner (a call or one of its media
// streams) and never outlives it. Rogue streams and process-wide series have none. The owner
// and the texts are kept in blocks that the series of a stream share.
class CMetric
    : private InstanceCounted<InstanceCounter::MetricsCreated, InstanceCounter::MetricsDeleted> {
public:
    // How long (ms) an exceedance must last before it raises an event.
    static constexpr int32_t kPersistence = 5000;

    // The components that have key names; owners use other numbers for other families.
    enum Component : int { COMPONENT_AUDIO = 1, COMPONENT_VIDEO = 2 };
    // The quantities that have key names.
    enum MetricKind : int {
        METRIC_BANDWIDTH = 1,
        METRIC_JITTER = 2,
        METRIC_INTERVAL = 3,
        METRIC_PACKET_LOSS = 4,
        METRIC_BURST_LOSS = 5,
        METRIC_LISTENING_MOS = 6,
        METRIC_LISTENING_R_FACTOR = 7,
        METRIC_ONE_WAY = 10,
    };

    CMetric();
    ~CMetric();
    CMetric(const CMetric&) = delete;
    CMetric& operator=(const CMetric&) = delete;

    // Clears samples, thresholds, checks, machines and identity; keeps the event list.
    void Reset();
    // Exchanges what the two series hold (samples, thresholds, checks, machines and identity)
    // but the events they raised, which stay with the series the view knows them by: a stream
    // that sets one SSRC's piece aside for another's keeps each piece's figures with it. Both
    // series' writer only.
    void SwapSeries(CMetric& other);

    // Identity of a stream's series. A SIP or H.323 owner gives the call id; any other owner, or
    // none, gives "Unknown" and the party text "Rogue". Samples and thresholds stay.
    void Setup(const std::string& text, int32_t warmUp, CVoIPCall* owner,
               const std::string& sourceAddress, int sourcePort, const std::string& destAddress,
               int destPort, const std::string& partyText, const CClock_Time& startTime,
               int component, int metricKind, int source);

    // Whom the series of one stream speak for (the owner, call id, party and addresses of
    // Setup), worked out once for all of them: a stream sets up some ten series at once.
    class Naming;
    static Naming Name(CVoIPCall* owner, const std::string& sourceAddress, int sourcePort,
                       const std::string& destAddress, int destPort, const std::string& partyText);
    // Setup with what `naming` names.
    void Setup(const Naming& naming, const std::string& text, int32_t warmUp, int component,
               int metricKind, int source);
    // What Setup2 names: the owner's call id and best source name, no addresses.
    static Naming NameShort(CVoIPCall* owner);
    // The short form for calls and the duplicate-destination check: no warm-up, no addresses;
    // the party text is the owner's best source name ("Unknown User" without an owner).
    void Setup2(const std::string& text, CVoIPCall* owner, const CClock_Time& startTime,
                int component, int metricKind, int source);

    // Names what `model` names (owner, call, party, addresses, source) with the warm-up of
    // `model`: for a series that its stream makes later than the others, as one set up with
    // them would have been.
    void SetupLike(const CMetric& model, const std::string& text, int component, int metricKind);

    // Store a pair and switch its check on (only Reset switches it off).
    void SetHighThresholds(double alert, double alarm);
    void SetLowThresholds(double alert, double alarm);

    // Adds one sample taken at `time`; the threshold machines run only when `check` is 1. A
    // sample that is not a finite number is not taken.
    void AddSample(double value, const CClock_Time& time, int check);
    // The same, for a series whose samples, thresholds, warm-up and resets come from this thread
    // alone (a stream's series on the IP thread): a sample that runs no threshold check, or one
    // that moves no threshold machine, goes in without the lock. Readers still see every figure
    // whole.
    [[gnu::always_inline]] void AddSampleAlone(double value, const CClock_Time& time, int check) {
        AddSampleAlone(value, time, [check] { return check; });
    }
    // The same with the check asked of `check` (a callable that gives 1 or 0), only when the
    // sample needs it: most never do.
    template <class CheckOf>
    [[gnu::always_inline]] void AddSampleAlone(double value, const CClock_Time& time,
                                               CheckOf check) {
        // Inline: a stream feeds six series for every datagram. Nearly all of its samples are
        // either within the calm band of a steady series, where no check can move a machine, or
        // the leading zeros of a series with nothing to measure yet (a stream without loss);
        // both read and write the series' first line alone. Every other sample takes the full
        // step, which runs the checks and takes the lock when a machine moves.
        const float rounded = static_cast<float>(value);
        if (rounded > m_calmLow && rounded < m_calmHigh)
            TakeCalmSample(value, time);
        else if (value == 0 && Relaxed(m_held) == 0)
            TakeLeadingZero(time);
        else
            AddSampleAloneFully(value, time, check());
    }
    // AddSampleAlone for a sample of 0, what a stream without loss feeds its loss and burst
    // series for every datagram: a leading zero, or else any sample.
    template <class CheckOf>
    [[gnu::always_inline]] void AddZeroAlone(const CClock_Time& time, CheckOf check) {
        // A series of leading zeros is not steady, and its calm band is empty.
        if (Relaxed(m_held) == 0)
            TakeLeadingZero(time);
        else
            AddSampleAlone(0.0, time, check);
    }

    int64_t GetCount() const;
    double GetMean() const;
    // Inline: a stream's jitter reads it for every datagram.
    double GetLast() const { return m_last.load(std::memory_order_relaxed); }
    // The extremes of the samples past the warm-up; until the samples outnumber the warm-up,
    // those of every sample held (0.0 with none).
    double GetMin() const;
    double GetMax() const;
    int64_t GetWarmUp() const;
    CClock_Time GetLastSampleTime() const;

    double GetHighAlertThreshold() const;
    double GetHighAlarmThreshold() const;
    double GetLowAlertThreshold() const;
    double GetLowAlarmThreshold() const;
    bool IsHighCheckEnabled() const;
    bool IsLowCheckEnabled() const;

    // Replaces the party text (the series text stays).
    void SetText(const std::string& partyText);
    // Replaces the series text, which alerts and alarms show as their description.
    void SetDescription(const std::string& text);
    // Replaces the call identifier that the series' alerts and alarms carry.
    void SetCallID(const std::string& callId);
    void SetSourceAddress(const std::string& address);
    void SetDestAddress(const std::string& address);

    std::string GetText() const;
    std::string GetCallID() const;
    std::string GetPartyText() const;
    std::string GetSourceAddress() const;
    std::string GetDestAddress() const;
    int GetComponent() const;
    int GetMetricKind() const;
    int GetSource() const;

    // How many events the series has raised and still refers to.
    size_t GetEventCount() const;

    // The key name of a component and quantity ("audio.jitter"), or null for a component other
    // than audio and video.
    static const char* KeyName(int component, int metricKind);
    // Writes the key name into `buffer` (left as it is for other components) and returns it.
    static std::string& MakeKeyName(int component, int metricKind, std::string& buffer);

private:
    enum MachineIndex : int { HIGH_ALARM, HIGH_ALERT, LOW_ALARM, LOW_ALERT, kMachineCount };

    // One threshold machine: idle (not pending), pending, or raised (pending and raised).
    struct Machine {
        bool pending = false;
        bool raised = false;
        bool judgedSet = false;
        CClock_Time start;
        CClock_Time judged;
        int64_t duration = 0; // ms
    };
    // A series' four thresholds, by machine.
    using Thresholds = std::array<double, kMachineCount>;
    // What a series is called and what it measures: its text, which alerts and alarms show as
    // their description, and the small numbers (a component, a quantity, a side) that they
    // carry. Set together, and the same for the same series of every stream.
    struct Label {
        // What a series is to be labelled with, read where it lies: the text is copied only
        // into a new block.
        struct View {
            std::string_view text;
            int16_t component = -1;
            int16_t metricKind = -1;
            int16_t source = -1;

            bool Empty() const {
                return text.empty() && component == -1 && metricKind == -1 && source == -1;
            }
            size_t Hash() const;
        };

        std::string text;
        int16_t component = -1;
        int16_t metricKind = -1;
        int16_t source = -1;

        Label() = default;
        explicit Label(const View& view)
            : text(view.text), component(view.component), metricKind(view.metricKind),
              source(view.source) {}
        bool Names(const View& view) const {
            return component == view.component && metricKind == view.metricKind &&
                   source == view.source && text == view.text;
        }
    };
    // The machines and events of a series whose samples went beyond a threshold. A call holds
    // some fifty series and most never see a sample beyond one, and an idle machine is no
    // different from none, so the machines come with the first such sample; Reset puts them
    // back to none, while the events stay until the series goes.
    struct Watch {
        std::array<Machine, kMachineCount> machines;
        bool running = false; // the machines are in use: false until a sample goes beyond
        std::vector<std::shared_ptr<CAlertAlarm>> events;
    };
    // Whom a series speaks for. Every series of a stream names the same call, party and
    // addresses, so series set up one after another share one block; a series that changes one
    // of them gets a block of its own. The four texts sit one after another in one string: the
    // call id and the party are mostly too long for a string's own room, so that four strings
    // would make a larger block and two more allocations besides.
    struct Parties {
        CVoIPCall* owner = nullptr;
        std::string texts;     // call id, party text, source address, destination address
        uint32_t ends[3] = {}; // where the first three end in `texts`
        int sourcePort = 0;
        int destPort = 0;

        std::string_view Text(int index) const {
            const size_t begin = index == 0 ? 0 : ends[index - 1];
            const size_t end = index < 3 ? ends[index] : texts.size();
            return std::string_view(texts).substr(begin, end - begin);
        }
        std::string_view CallId() const { return Text(0); }
        std::string_view PartyText() const { return Text(1); }
        std::string_view SourceAddress() const { return Text(2); }
        std::string_view DestAddress() const { return Text(3); }
    };
    // What a series is about to name, read where it lies.
    struct PartiesView {
        CVoIPCall* owner = nullptr;
        std::string_view callId;
        std::string_view partyText;
        std::string_view sourceAddress;
        std::string_view destAddress;
        int sourcePort = 0;
        int destPort = 0;

        explicit PartiesView(const Parties& p)
            : owner(p.owner), callId(p.CallId()), partyText(p.PartyText()),
              sourceAddress(p.SourceAddress()), destAddress(p.DestAddress()),
              sourcePort(p.sourcePort), destPort(p.destPort) {}
        PartiesView(CVoIPCall* o, std::string_view id, std::string_view party,
                    std::string_view source, std::string_view dest, int sPort, int dPort)
            : owner(o), callId(id), partyText(party), sourceAddress(source), destAddress(dest),
              sourcePort(sPort), destPort(dPort) {}
        bool Names(const Parties& p) const {
            return owner == p.owner && sourcePort == p.sourcePort && destPort == p.destPort &&
                   callId == p.CallId() && partyText == p.PartyText() &&
                   sourceAddress == p.SourceAddress() && destAddress == p.DestAddress();
        }
    };
    // How far a series' samples have come. Leading zeros: no sample but zeros yet. Holding: a
    // sample other than zero came, and each sample is weighed against the warm-up. Steady: past
    // the warm-up with the extremes set, which every later sample is too, as the count only
    // grows: a warm-up set anew takes a steady series back to holding (SetWarmUpLocked).
    enum Phase : uint8_t { kLeadingZeros, kHolding, kSteady };
    static constexpr uint8_t kHighCheck = 1;
    static constexpr uint8_t kLowCheck = 2;
    // The extremes of every held sample: those within the warm-up with those past it.
    double AllHeldMinimum() const;
    double AllHeldMaximum() const;

    // What a machine tells the check that runs it.
    enum class Step { Continue, EndCheck };

    using EventList = std::vector<std::shared_ptr<CAlertAlarm>>;

    // The figures are atomic so that readers need no lock; writers are ordered by the lock or by
    // being the series' only writer, so relaxed order is enough for all but the count.
    template <class T>
    static T Relaxed(const std::atomic<T>& value) {
        return value.load(std::memory_order_relaxed);
    }
    template <class T>
    static void SetRelaxed(std::atomic<T>& target, T value) {
        target.store(value, std::memory_order_relaxed);
    }

    void ResetLocked();
    void SetWarmUpLocked(int32_t warmUp);
    // AddSampleAlone for a sample outside the calm band.
    void AddSampleAloneFully(double value, const CClock_Time& time, int check);
    // AddSampleAlone for a sample that the checks see.
    void AddCheckedSampleAlone(double value, const CClock_Time& time);
    // TakeSample for a sample within the calm band, and for a leading zero.
    void TakeCalmSample(double value, const CClock_Time& time);
    void TakeLeadingZero(const CClock_Time& time);
    // Sets the calm band from the phase, the checks, the thresholds and the machines; called
    // by whoever changes one of them (the lock held, or the series fed alone).
    void RefreshCalm();
    // Takes a finite sample into the figures (the lock held, or the series fed alone); true when
    // it is past the warm-up, for the checks to see. Inline (below): a stream's datagram takes
    // five, and the call would cost as much as a leading zero's whole step.
    bool TakeSample(double value, const CClock_Time& time);
    CClock_Time LastSampleTime() const;
    void SetLabelLocked(const std::string& text, int component, int metricKind, int source);
    // The block for `parties`: the one the last series set up on this thread uses when it
    // names the same, else a new one.
    static std::shared_ptr<const Parties> ShareParties(const PartiesView& parties);
    // A value that series share when they hold the same one: a series' text (every stream's
    // series carry the same few) and its thresholds (every stream of a kind and codec gets the
    // same from the settings). One pointer in the series where a string would take four, and
    // one block for all the streams where each would have its own. The value of a block never
    // changes; the series that hold it count it. An empty value (an empty text, thresholds all
    // zero) takes no block.
    template <class Value>
    class Shared {
    public:
        Shared() = default;
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        ~Shared() { Release(m_block); }

        const Value& Get() const;
        // Holds a block of the value that `key` names (the value, or a view of it): one that a
        // series on this thread took lately when it has the same value, else a new one.
        template <class Key>
        void Set(const Key& key);
        void Clear();
        void Swap(Shared& other) noexcept { std::swap(m_block, other.m_block); }

    private:
        struct Block;
        class Recent;
        static void Release(Block* block);

        Block* m_block = nullptr;
    };
    const Parties& PartiesLocked() const;
    template <class Change>
    void ChangeParties(Change change);
    void SetThresholdsLocked(MachineIndex alert, double alertValue, MachineIndex alarm,
                             double alarmValue);
    double ThresholdLocked(MachineIndex index) const;
    void CheckHigh(EventList& raised);
    void CheckLow(EventList& raised);
    Step RunMachine(MachineIndex index, EventList& raised);
    int64_t MachineDuration(const Machine& machine) const;
    void Raise(MachineIndex index, EventList& raised);

    // Laid out small: a call's series are a good part of what the call holds. What a sample
    // within the calm band or a leading zero reads and writes takes the first 64 bytes, so that
    // a series that starts on a cache line costs such a sample that one line (a stream feeds six
    // series for every datagram, a thousand streams apart); the stream's channel places its
    // series so.
    //
    // The calm band, the floats of its bounds: a sample whose float lies strictly within it is
    // finite, the series is steady, no machine runs, and the sample goes beyond no threshold
    // that a check is on for, so that it changes the figures alone. As rounding keeps order, a
    // sample at or beyond a bound has a float at or beyond the bound's float; one whose float
    // meets a bound takes the full step, which compares it exactly. Empty (+inf to -inf) until
    // the series is steady. Only the series' writer reads them.
    float m_calmLow = std::numeric_limits<float>::infinity();
    float m_calmHigh = -std::numeric_limits<float>::infinity();
    // The figures and what a sample reads are atomic, read and written relaxed, so that readers
    // need no lock; the count is written last (release) and read first (acquire), so a reader
    // sees every figure at least as new as the count it read. The rest is guarded by m_mutex.
    // The extremes of the samples past the warm-up.
    std::atomic<double> m_maximum{0};
    std::atomic<double> m_minimum{0};
    std::atomic<double> m_mean{0};
    std::atomic<double> m_last{0};
    std::atomic<int64_t> m_count{0};
    // Samples from the first non-zero one on: the divisor of the mean. 0 while the samples are
    // leading zeros, and only then.
    std::atomic<int64_t> m_held{0};
    std::atomic<int64_t> m_lastSampleTime{0}; // a CClock_Time's value

    mutable SpinLock m_mutex;
    // How far the samples have come (Phase); written by the one writer, read by no reader.
    std::atomic<uint8_t> m_phase{kLeadingZeros};
    // Whether a sample past the warm-up has set the extremes.
    std::atomic<bool> m_extremesSet{false};
    // Which threshold checks are on (kHighCheck, kLowCheck); written under the lock.
    std::atomic<uint8_t> m_checks{0};
    std::atomic<int32_t> m_warmUp{0};
    // The extremes of the held samples that came within the warm-up (infinite without one):
    // with those past it, the extremes of every held sample, shown until the warm-up is over.
    std::atomic<double> m_warmUpMinimum{std::numeric_limits<double>::infinity()};
    std::atomic<double> m_warmUpMaximum{-std::numeric_limits<double>::infinity()};
    Shared<Thresholds> m_thresholds;          // none until a threshold is set
    std::shared_ptr<const Parties> m_parties; // null: no owner, every text empty, both ports 0
    Shared<Label> m_label;
    // Null until a sample goes beyond a threshold: most series never see one.
    std::unique_ptr<Watch> m_watch;
};

class CMetric::Naming {
private:
    friend class CMetric;
    explicit Naming(std::shared_ptr<const Parties> parties) : m_parties(std::move(parties)) {}
    std::shared_ptr<const Parties> m_parties;
};

[[gnu::always_inline]] inline bool CMetric::TakeSample(double value, const CClock_Time& time) {
    const int64_t count = Relaxed(m_count) + 1;
    SetRelaxed(m_lastSampleTime, time.GetTime());
    const uint8_t phase = Relaxed(m_phase);
    // Leading zero samples only say that the stream has nothing to measure yet: they are
    // counted, but neither the mean nor the extremes nor the checks see them.
    if (phase == kLeadingZeros) {
        if (value == 0) {
            m_count.store(count, std::memory_order_release);
            return false;
        }
        SetRelaxed<uint8_t>(m_phase, kHolding);
    }
    const int64_t held = Relaxed(m_held) + 1;
    SetRelaxed(m_held, held);
    SetRelaxed(m_last, value);
    const double mean = Relaxed(m_mean);
    SetRelaxed(m_mean, mean + (value - mean) / static_cast<double>(held));
    if (phase == kSteady) {
        if (value < Relaxed(m_minimum))
            SetRelaxed(m_minimum, value);
        if (value > Relaxed(m_maximum))
            SetRelaxed(m_maximum, value);
        m_count.store(count, std::memory_order_release);
        return true;
    }
    const bool pastWarmUp = count >= Relaxed(m_warmUp);
    if (!pastWarmUp) {
        if (value < Relaxed(m_warmUpMinimum))
            SetRelaxed(m_warmUpMinimum, value);
        if (value > Relaxed(m_warmUpMaximum))
            SetRelaxed(m_warmUpMaximum, value);
    } else if (!Relaxed(m_extremesSet)) {
        // The first sample past the warm-up starts the extremes afresh, so that they describe
        // exactly the samples that the checks see.
        SetRelaxed(m_minimum, value);
        SetRelaxed(m_maximum, value);
        SetRelaxed(m_extremesSet, true);
        SetRelaxed<uint8_t>(m_phase, kSteady);
        RefreshCalm();
    } else {
        if (value < Relaxed(m_minimum))
            SetRelaxed(m_minimum, value);
        if (value > Relaxed(m_maximum))
            SetRelaxed(m_maximum, value);
    }
    m_count.store(count, std::memory_order_release);
    return pastWarmUp;
}

[[gnu::always_inline]] inline void CMetric::TakeCalmSample(double value, const CClock_Time& time) {
    // TakeSample's step for a steady series, without the phase it need not read.
    const int64_t count = Relaxed(m_count) + 1;
    SetRelaxed(m_lastSampleTime, time.GetTime());
    const int64_t held = Relaxed(m_held) + 1;
    SetRelaxed(m_held, held);
    SetRelaxed(m_last, value);
    const double mean = Relaxed(m_mean);
    SetRelaxed(m_mean, mean + (value - mean) / static_cast<double>(held));
    if (value < Relaxed(m_minimum))
        SetRelaxed(m_minimum, value);
    if (value > Relaxed(m_maximum))
        SetRelaxed(m_maximum, value);
    m_count.store(count, std::memory_order_release);
}

[[gnu::always_inline]] inline void CMetric::TakeLeadingZero(const CClock_Time& time) {
    // A leading zero moves no machine (none runs before the first sample held), checked or not.
    const int64_t count = Relaxed(m_count) + 1;
    SetRelaxed(m_lastSampleTime, time.GetTime());
    m_count.store(count, std::memory_order_release);
}
