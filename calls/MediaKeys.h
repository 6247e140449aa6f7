#pragma once

#include "core/InstanceCounters.h"
#include "platform/SpinLock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Hash and equality that let a map keyed by std::string be searched with a string_view, so that
// the per-packet look-ups of media and signalling keys build their key in a stack buffer and
// never allocate.
//
// The call operator is left without noexcept on purpose: the standard library then keeps each
// entry's hash beside it (as it does for std::hash<std::string>). Without it, a look-up that
// walks a bucket hashes the text of each entry it passes again to tell where the bucket ends,
// a text that is mostly out of the cache (most keys outgrow the string's inline room): on many
// short calls that was some 45 % of the IP thread's hashing, for 8 bytes an entry.
struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using StringKeyMap = std::unordered_map<std::string, Value, TransparentStringHash, std::equal_to<>>;

// A key formatted into a fixed buffer: "%s:%d", "%s:%d::%s:%d" and the H.323 forms with a call
// reference. An address longer than the buffer allows is cut, which can only make a key miss.
// The keys are written piece by piece rather than through printf, whose format parsing cost
// more than the look-up the key serves; the text is the same, an address ending at its first
// zero byte as "%s" ends it.
class KeyBuffer {
public:
    static constexpr size_t kSize = 192;

    std::string_view View() const { return std::string_view(m_text, m_length); }
    std::string String() const { return std::string(View()); }

    // "%s:%d"
    static KeyBuffer Address(const std::string& address, int port) {
        KeyBuffer key;
        key.AppendAddress(address, port);
        return key;
    }
    // "%s:%d::%s:%d"
    static KeyBuffer Pair(const std::string& sourceAddress, int sourcePort,
                          const std::string& destAddress, int destPort) {
        KeyBuffer key;
        key.AppendAddress(sourceAddress, sourcePort);
        key.Append("::");
        key.AppendAddress(destAddress, destPort);
        return key;
    }
    // "%s:%d-%d" with the call reference as a signed 16-bit number (65535 is "-1").
    static KeyBuffer AddressWithCallRef(const std::string& address, int port, int callReference) {
        KeyBuffer key = Address(address, port);
        key.AppendCallRef(callReference);
        return key;
    }
    // "%s:%d::%s:%d-%d", the call reference as above.
    static KeyBuffer PairWithCallRef(const std::string& sourceAddress, int sourcePort,
                                     const std::string& destAddress, int destPort,
                                     int callReference) {
        KeyBuffer key = Pair(sourceAddress, sourcePort, destAddress, destPort);
        key.AppendCallRef(callReference);
        return key;
    }

private:
    // Appends what fits before the last byte, as snprintf would cut it.
    void Append(std::string_view text) {
        const size_t room = kSize - 1 - m_length;
        const size_t taken = text.size() < room ? text.size() : room;
        std::memcpy(m_text + m_length, text.data(), taken);
        m_length += taken;
    }
    void AppendNumber(int value) {
        char digits[12];
        char* end = digits + sizeof digits;
        char* at = end;
        // In unsigned arithmetic so that the most negative int has a magnitude too.
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : value;
        do {
            *--at = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            *--at = '-';
        Append(std::string_view(at, static_cast<size_t>(end - at)));
    }
    void AppendAddress(const std::string& address, int port) {
        Append(std::string_view(address.c_str()));
        Append(":");
        AppendNumber(port);
    }
    void AppendCallRef(int callReference) {
        Append("-");
        AppendNumber(static_cast<int>(static_cast<int16_t>(callReference)));
    }

    char m_text[kSize] = {0};
    size_t m_length = 0;
};

// RTP payload type to codec number. An announcement without payload types is described by the
// single entry -1 -> -1.
//
// A map holds the few payload types of one media line and is copied whole (into each media
// key's descriptor, out to each stream): its pairs are kept in one sorted block, copied with
// one allocation, where a tree took one per pair.
class CPayloadMap : private InstanceCounted<InstanceCounter::PayloadMapsCreated,
                                            InstanceCounter::PayloadMapsDeleted> {
public:
    using Pair = std::pair<int32_t, int32_t>;

    void SetAt(int32_t payloadType, int32_t codec) {
        const auto at = Place(payloadType);
        if (at != m_entries.end() && at->first == payloadType)
            at->second = codec;
        else
            m_entries.insert(at, Pair{payloadType, codec});
    }
    bool Lookup(int32_t payloadType, int32_t& codec) const {
        const auto at = Place(payloadType);
        if (at == m_entries.end() || at->first != payloadType)
            return false;
        codec = at->second;
        return true;
    }
    // Every pair of `other`; a pair for a payload type already present replaces it.
    void SetAll(const CPayloadMap& other) {
        if (m_entries.empty()) {
            m_entries = other.m_entries;
            return;
        }
        for (const auto& [payloadType, codec] : other.m_entries)
            SetAt(payloadType, codec);
    }
    size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    void RemoveAll() { m_entries.clear(); }
    // The pairs in the order of their payload types.
    const std::vector<Pair>& Pairs() const { return m_entries; }
    std::map<int32_t, int32_t> Entries() const { return {m_entries.begin(), m_entries.end()}; }

private:
    std::vector<Pair>::iterator Place(int32_t payloadType) {
        return std::lower_bound(m_entries.begin(), m_entries.end(), payloadType, TypeBefore);
    }
    std::vector<Pair>::const_iterator Place(int32_t payloadType) const {
        return std::lower_bound(m_entries.begin(), m_entries.end(), payloadType, TypeBefore);
    }
    static bool TypeBefore(const Pair& pair, int32_t payloadType) {
        return pair.first < payloadType;
    }

    std::vector<Pair> m_entries; // sorted by payload type, one pair per type
};

// Media types of a descriptor: 0 audio, 1 video, 2 data application, 3 other data, announced by
// the called side; 4 to 7 the same announced by the calling side; 10 when signalling gave none
// (such a key gets no channel).
enum MediaType : int {
    MEDIA_SOURCE_AUDIO = 0,
    MEDIA_SOURCE_VIDEO = 1,
    MEDIA_SOURCE_DATA = 2,
    MEDIA_SOURCE_OTHER = 3,
    MEDIA_DEST_AUDIO = 4,
    MEDIA_DEST_VIDEO = 5,
    MEDIA_DEST_DATA = 6,
    MEDIA_DEST_OTHER = 7,
    MEDIA_NONE = 10,
};

inline bool IsAudioMediaType(int type) {
    return type == MEDIA_SOURCE_AUDIO || type == MEDIA_DEST_AUDIO;
}
inline bool IsVideoMediaType(int type) {
    return type == MEDIA_SOURCE_VIDEO || type == MEDIA_DEST_VIDEO;
}

// What signalling announced at one media address: the media type and the payload types. The
// media analyzers refine a payload type's codec (SetCodec) on the IP thread while views and
// reports may read it, so the map has a lock of its own: a one-byte one, as every step under it
// is a few map operations, and a call has a descriptor for each of its media keys (with the
// 40 bytes of a mutex, the shared descriptor took the allocator's 128-byte class; without, an
// 80-byte one at most).
class CMediaDescriptor : private InstanceCounted<InstanceCounter::MediaDescriptorsCreated,
                                                 InstanceCounter::MediaDescriptorsDeleted> {
public:
    static constexpr int32_t kTag = 12345678;

    CMediaDescriptor() = default;
    explicit CMediaDescriptor(int mediaType) : m_mediaType(mediaType) {}
    CMediaDescriptor(int mediaType, const CPayloadMap& payloads) : m_mediaType(mediaType) {
        if (payloads.IsEmpty())
            m_payloads.SetAt(-1, -1);
        else
            SetPayloadMap(payloads);
    }

    int32_t GetTag() const { return m_tag; }
    int GetMediaType() const { return m_mediaType; }
    // Copies every pair; a pair for a payload type already present replaces it.
    void SetPayloadMap(const CPayloadMap& payloads) {
        std::lock_guard lock(m_lock);
        m_payloads.SetAll(payloads);
        m_changes.fetch_add(1, std::memory_order_release);
    }
    // The codec number of a payload type, -1 when the map has none.
    int32_t GetCodec(int32_t payloadType) const {
        std::lock_guard lock(m_lock);
        int32_t codec = -1;
        return m_payloads.Lookup(payloadType, codec) ? codec : -1;
    }
    void SetCodec(int32_t payloadType, int32_t codec) {
        std::lock_guard lock(m_lock);
        m_payloads.SetAt(payloadType, codec);
        m_changes.fetch_add(1, std::memory_order_release);
    }
    // How many times the map has changed: a reader that keeps a codec it looked up knows it
    // still holds while this stands.
    uint32_t GetChanges() const { return m_changes.load(std::memory_order_acquire); }
    // A copy of the map as it stands.
    CPayloadMap GetPayloadMap() const {
        std::lock_guard lock(m_lock);
        return m_payloads;
    }

private:
    int32_t m_tag = kTag;
    int m_mediaType = MEDIA_NONE;
    // Beside the media type: the RTP analyzer reads both for every datagram.
    std::atomic<uint32_t> m_changes{0};
    mutable SpinLock m_lock;
    CPayloadMap m_payloads; // guarded by m_lock
};

// A call's media keys ("%s:%d") and what was announced under each. The descriptors are shared
// so that a media analyzer holding one is never left with a freed object when the call ends.
//
// A call announces a few keys (two to four on most calls), each looked up for every RTP and
// RTCP datagram that does not yet know its descriptor: the keys sit in one block sorted by
// their text, found by a binary search over it, where a hash table took a bucket array and a
// node per key and hashed the key text on every look-up. A call re-announcing its media under
// new ports keeps the block sorted with a move of the keys after the new one.
class CMediaMap {
public:
    using Entry = std::pair<std::string, std::shared_ptr<CMediaDescriptor>>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    iterator find(std::string_view key) {
        const auto at = Place(key);
        return at != m_entries.end() && at->first == key ? at : m_entries.end();
    }
    void insert_or_assign(std::string_view key, std::shared_ptr<CMediaDescriptor> descriptor) {
        const auto at = Place(key);
        if (at != m_entries.end() && at->first == key)
            at->second = std::move(descriptor);
        else
            m_entries.emplace(at, std::string(key), std::move(descriptor));
    }
    iterator erase(iterator at) { return m_entries.erase(at); }

private:
    iterator Place(std::string_view key) {
        return std::lower_bound(
            m_entries.begin(), m_entries.end(), key,
            [](const Entry& entry, std::string_view wanted) { return entry.first < wanted; });
    }

    std::vector<Entry> m_entries; // sorted by key, one entry per key
};
