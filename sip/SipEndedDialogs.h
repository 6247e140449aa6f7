#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

// The SIP dialogs that ended a short while ago, by Call-ID. Their retransmissions and late
// answers keep coming for as long as a transaction may live (64 times T1, 32 s); they belong to
// a call that is over and must not start one of their own. Older entries are forgotten, and the
// table never holds more than kMaxEntries. IP thread only.
class CSipEndedDialogs {
public:
    static constexpr int64_t kLingerMicroseconds = 32'000'000;
    static constexpr std::size_t kMaxEntries = 10000;

    // `callId` ended at `endTime` (capture time, microseconds) with `cseq` its highest CSeq.
    void Add(const std::string& callId, int cseq, int64_t endTime);
    // Whether a message of `callId` at `time` comes after that dialog ended, and not later than
    // its transactions may linger; `cseq` receives the dialog's highest CSeq. A message from
    // before the end (the same capture replayed again) does not belong to the ended dialog.
    bool EndedBefore(const std::string& callId, int64_t time, int& cseq) const;
    std::size_t GetCount() const { return m_entries.size(); }
    void Clear();

private:
    struct Entry {
        int64_t end = 0;
        int cseq = 0;
    };

    void Forget(int64_t now);

    std::unordered_map<std::string, Entry> m_entries;
    std::deque<std::pair<int64_t, std::string>> m_order; // end times in the order of Add
};

CSipEndedDialogs& SipEndedDialogs();
