// The media keys of a call: where its streams will flow, as signalling announced them.

#include "calls/AddressList.h"
#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TimedLock.h"

namespace {

void LowerCount(std::atomic<int64_t>& counter) {
    int64_t value = counter.load(std::memory_order_relaxed);
    while (value > 0 && !counter.compare_exchange_weak(value, value - 1, std::memory_order_relaxed))
        ;
}

// An RTCP key given up no longer counts as a channel of its medium.
void LowerRtcpChannelCount(const CMediaDescriptor* descriptor) {
    const int type = descriptor ? descriptor->GetMediaType() : -1;
    if (IsAudioMediaType(type))
        LowerCount(g_AudioChannelsRtcp);
    else if (IsVideoMediaType(type))
        LowerCount(g_VideoChannelsRtcp);
}

} // namespace

void CVoIPCall::AddRTPMediaKey(const std::string& address, int port, int mediaType,
                               const CPayloadMap& payloads, const std::string& /*text*/) {
    if (address.empty()) {
        LogWarning("CVoipCall : RTP media key without an address ignored (port %d).", port);
        return;
    }
    std::shared_ptr<CDataConnection> self = weak_from_this().lock();
    if (!self) {
        LogWarning("CVoipCall : RTP media key %s:%d ignored, the call is not shared.",
                   address.c_str(), port);
        return;
    }
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Error acquiring RTP Map lock.");
        return;
    }
    const KeyBuffer key = KeyBuffer::Address(address, port);
    CAddressList& list = RTPAddressList();
    // The newest call to announce an address takes its media over.
    list.Remove(key.View());
    if (list.Add(key.View(), self) == 0)
        return;
    m_rtpMap.insert_or_assign(key.View(), std::make_shared<CMediaDescriptor>(mediaType, payloads));
    m_mediaKeyEntries.fetch_add(1, std::memory_order_release);
}

void CVoIPCall::AddRTCPMediaKey(const std::string& address, int port, int mediaType,
                                const CPayloadMap& payloads, const std::string& /*text*/) {
    if (address.empty()) {
        LogWarning("CVoipCall : RTCP media key without an address ignored (port %d).", port);
        return;
    }
    std::shared_ptr<CDataConnection> self = weak_from_this().lock();
    if (!self) {
        LogWarning("CVoipCall : RTCP media key %s:%d ignored, the call is not shared.",
                   address.c_str(), port);
        return;
    }
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Error acquiring RTCP Map lock.");
        return;
    }
    const KeyBuffer key = KeyBuffer::Address(address, port);
    if (RTCPAddressList().Add(key.View(), self) == 0)
        return;
    m_rtcpMap.insert_or_assign(key.View(), std::make_shared<CMediaDescriptor>(mediaType, payloads));
    m_mediaKeyEntries.fetch_add(1, std::memory_order_release);
    if (IsAudioMediaType(mediaType))
        g_AudioChannelsRtcp.fetch_add(1, std::memory_order_relaxed);
    else if (IsVideoMediaType(mediaType))
        g_VideoChannelsRtcp.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<CMediaDescriptor> CVoIPCall::FindRTPDescriptor(const std::string& address,
                                                               int port) {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Error acquiring RTP Map lock.");
        return nullptr;
    }
    const auto found = m_rtpMap.find(KeyBuffer::Address(address, port).View());
    return found == m_rtpMap.end() ? nullptr : found->second;
}

std::shared_ptr<CMediaDescriptor> CVoIPCall::FindRTCPDescriptor(const std::string& address,
                                                                int port) {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Error acquiring RTCP Map lock.");
        return nullptr;
    }
    const auto found = m_rtcpMap.find(KeyBuffer::Address(address, port).View());
    return found == m_rtcpMap.end() ? nullptr : found->second;
}

void CVoIPCall::RemoveRTPMediaKeys() {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("CVoipCall : Could Not Lock RTP Map");
        return;
    }
    size_t position = 0;
    for (const auto& [key, descriptor] : m_rtpMap) {
        ++position;
        if (key.empty()) {
            LogWarning("CVoipCall : Could Not Remove Key From RTPCallList - Position = %08X",
                       static_cast<unsigned>(position));
            continue;
        }
        // Only this call's own entry: a key that another call announced since is theirs.
        RTPAddressList().Remove(key, this);
    }
    m_rtpMap.clear();
}

void CVoIPCall::RemoveRTCPMediaKeys() {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("CVoipCall : Could Not Lock RTCP Map");
        return;
    }
    size_t position = 0;
    for (const auto& [key, descriptor] : m_rtcpMap) {
        ++position;
        if (key.empty()) {
            LogWarning("CVoipCall : Could Not Remove Key From RTCPCallList - Position = %08X",
                       static_cast<unsigned>(position));
            continue;
        }
        RTCPAddressList().Remove(key, this);
        LowerRtcpChannelCount(descriptor.get());
    }
    m_rtcpMap.clear();
}

void CVoIPCall::RemoveRTPMediaKey(const std::string& address, int port) {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Error acquiring RTP Map lock.");
        return;
    }
    const auto found = m_rtpMap.find(KeyBuffer::Address(address, port).View());
    if (found == m_rtpMap.end())
        return;
    RTPAddressList().Remove(found->first, this);
    m_rtpMap.erase(found);
}

void CVoIPCall::RemoveRTCPMediaKey(const std::string& address, int port) {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    if (!lock.owns_lock()) {
        LogWarning("Error acquiring RTCP Map lock.");
        return;
    }
    const auto found = m_rtcpMap.find(KeyBuffer::Address(address, port).View());
    if (found == m_rtcpMap.end())
        return;
    RTCPAddressList().Remove(found->first, this);
    LowerRtcpChannelCount(found->second.get());
    m_rtcpMap.erase(found);
}

size_t CVoIPCall::GetRTPKeyCount() {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    return lock.owns_lock() ? m_rtpMap.size() : 0;
}

size_t CVoIPCall::GetRTCPKeyCount() {
    auto lock = LockOrWait(m_mediaLock, kMediaMapLockTimeout);
    return lock.owns_lock() ? m_rtcpMap.size() : 0;
}

namespace {

std::vector<std::string> SortedKeys(SpinLock& mutex, const CMediaMap& map) {
    std::vector<std::string> keys;
    auto lock = LockOrWait(mutex, CVoIPCall::kMediaMapLockTimeout);
    if (!lock.owns_lock())
        return keys;
    keys.reserve(map.size());
    // The map holds its keys in order.
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

} // namespace

std::vector<std::string> CVoIPCall::GetRTPMediaKeys() {
    return SortedKeys(m_mediaLock, m_rtpMap);
}

std::vector<std::string> CVoIPCall::GetRTCPMediaKeys() {
    return SortedKeys(m_mediaLock, m_rtcpMap);
}
