#pragma once

#include "core/LingeringKeys.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The SIP dialogs that ended a short while ago, by Call-ID. Their retransmissions and late
// answers keep coming for as long as a transaction may live (64 times T1, 32 s); they belong to
// a call that is over and must not start one of their own. Older entries are forgotten, and the
// table never holds more than kMaxEntries. IP thread only.
class CSipEndedDialogs {
public:
    static constexpr int64_t kLingerMicroseconds = 32'000'000;
    static constexpr std::size_t kMaxEntries = CLingeringKeys<int>::kMaxEntries;

    // `linger`: how long after its end an entry holds (capture time, microseconds).
    explicit CSipEndedDialogs(int64_t linger = kLingerMicroseconds) : m_dialogs(linger) {}

    // `callId` ended at `endTime` (capture time, microseconds) with `cseq` its highest CSeq.
    void Add(std::string_view callId, int cseq, int64_t endTime) {
        m_dialogs.Note(callId, endTime, cseq);
    }
    // Whether a message of `callId` at `time` comes after that dialog ended, and not later than
    // its transactions may linger; `cseq` receives the dialog's highest CSeq. A message from
    // before the end (the same capture replayed again) does not belong to the ended dialog.
    bool EndedBefore(std::string_view callId, int64_t time, int& cseq) const;
    std::size_t GetCount() const { return m_dialogs.GetCount(); }
    void Clear() { m_dialogs.Clear(); }

private:
    CLingeringKeys<int> m_dialogs;
};

CSipEndedDialogs& SipEndedDialogs();
// The dialogs the call limit refused, held the same way but for an hour (a call may be silent
// for minutes between its messages): each later message of one is refused too and holds it for
// another hour, so a refused dialog never becomes a call that starts late.
CSipEndedDialogs& SipRefusedDialogs();
