#pragma once

#include "core/LingeringKeys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// H.225.0 calls the analyzer let go a short while ago, by the key of their signalling (the
// address pair in a fixed order and the call reference, CallSignalKey): the calls that ended,
// whose other side still sends its Release Complete, and the calls the call limit refused,
// whose later messages keep coming. Neither may start a call of its own. An entry lasts its
// table's linger of capture time from the last time it was noted, and the table never holds more
// than kMaxEntries (the oldest go first). IP thread only.
class CH323LetGoCalls {
public:
    static constexpr int64_t kLingerMicroseconds = 32'000'000;
    static constexpr std::size_t kMaxEntries = CLingeringKeys<bool>::kMaxEntries;

    explicit CH323LetGoCalls(int64_t linger = kLingerMicroseconds) : m_calls(linger) {}

    // The call of `key` was let go (or was seen again) at `time` (capture time, microseconds).
    void Note(std::string_view key, int64_t time) { m_calls.Note(key, time, true); }
    // Whether a message of `key` at `time` comes after the call was let go, and not later than
    // the entry lasts. A message from before (the same capture replayed again) is no message
    // of that call.
    bool Holds(std::string_view key, int64_t time) const {
        return m_calls.Find(key, time) != nullptr;
    }
    std::size_t GetCount() const { return m_calls.GetCount(); }
    void Clear() { m_calls.Clear(); }

private:
    CLingeringKeys<bool> m_calls;
};

// "%s:%d::%s:%d-%d" of a call's two signalling addresses, the lower address first, and its call
// reference: both sides' messages give the same key.
std::string CallSignalKey(const std::string& address, int port, const std::string& otherAddress,
                          int otherPort, int callReference);

// The calls that ended (held for the 32 s a transaction may linger), and those the call limit
// refused (held for an hour from their last message: a call may be silent for minutes).
CH323LetGoCalls& H323EndedCalls();
CH323LetGoCalls& H323RefusedCalls();
