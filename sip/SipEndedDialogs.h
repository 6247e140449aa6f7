#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

// The SIP dialogs that ended a short while ago, by Call-ID. Their retransmissions and late
// answers keep coming for as long as a transaction may live (64 times T1, 32 s); they belong to
// a call that is over and must not start one of their own. Older entries are forgotten, and the
// table never holds more than kMaxEntries. IP thread only.
class CSipEndedDialogs {
public:
    static constexpr int64_t kLingerMicroseconds = 32'000'000;
    static constexpr std::size_t kMaxEntries = 10000;

    // `linger`: how long after its end an entry holds (capture time, microseconds).
    explicit CSipEndedDialogs(int64_t linger = kLingerMicroseconds) : m_linger(linger) {}

    // `callId` ended at `endTime` (capture time, microseconds) with `cseq` its highest CSeq.
    void Add(std::string_view callId, int cseq, int64_t endTime);
    // Whether a message of `callId` at `time` comes after that dialog ended, and not later than
    // its transactions may linger; `cseq` receives the dialog's highest CSeq. A message from
    // before the end (the same capture replayed again) does not belong to the ended dialog.
    bool EndedBefore(std::string_view callId, int64_t time, int& cseq) const;
    std::size_t GetCount() const { return m_entries.size(); }
    void Clear();

private:
    struct Entry {
        int64_t end = 0;
        int cseq = 0;
    };
    struct Ended {
        int64_t end = 0;
        std::string callId;
    };

    void Forget(int64_t now);

    // The Call-ID is kept once, in the order of Add: a deque never moves what it holds, so the
    // table's keys are views of the newest record of their Call-ID, which is also the last of
    // that Call-ID's records to go.
    std::unordered_map<std::string_view, Entry> m_entries;
    std::deque<Ended> m_order;
    int64_t m_linger;
};

CSipEndedDialogs& SipEndedDialogs();
// The dialogs the call limit refused, held the same way but for an hour (a call may be silent
// for minutes between its messages): each later message of one is refused too and holds it for
// another hour, so a refused dialog never becomes a call that starts late.
CSipEndedDialogs& SipRefusedDialogs();
