#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

// H.225.0 calls the analyzer let go a short while ago, by the key of their signalling (the
// address pair in a fixed order and the call reference, CallSignalKey): the calls that ended,
// whose other side still sends its Release Complete, and the calls the call limit refused,
// whose later messages keep coming. Neither may start a call of its own. An entry lasts its
// table's linger of capture time from the last time it was noted, and the table never holds more
// than kMaxEntries (the oldest go first). IP thread only.
class CH323LetGoCalls {
public:
    static constexpr int64_t kLingerMicroseconds = 32'000'000;
    static constexpr std::size_t kMaxEntries = 10000;

    explicit CH323LetGoCalls(int64_t linger = kLingerMicroseconds) : m_linger(linger) {}

    // The call of `key` was let go (or was seen again) at `time` (capture time, microseconds).
    void Note(std::string_view key, int64_t time);
    // Whether a message of `key` at `time` comes after the call was let go, and not later than
    // the entry lasts. A message from before (the same capture replayed again) is no message
    // of that call.
    bool Holds(std::string_view key, int64_t time) const;
    std::size_t GetCount() const { return m_entries.size(); }
    void Clear();

private:
    struct Noted {
        int64_t time = 0;
        std::string key;
    };

    void Forget(int64_t now);

    std::unordered_map<std::string, int64_t> m_entries;
    std::deque<Noted> m_order;
    int64_t m_linger;
};

// "%s:%d::%s:%d-%d" of a call's two signalling addresses, the lower address first, and its call
// reference: both sides' messages give the same key.
std::string CallSignalKey(const std::string& address, int port, const std::string& otherAddress,
                          int otherPort, int callReference);

// The calls that ended (held for the 32 s a transaction may linger), and those the call limit
// refused (held for an hour from their last message: a call may be silent for minutes).
CH323LetGoCalls& H323EndedCalls();
CH323LetGoCalls& H323RefusedCalls();
