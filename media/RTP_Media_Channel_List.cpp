#include "media/RTP_Media_Channel_List.h"

#include "calls/MediaKeys.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Duplicate_Channel_List.h"
#include "media/RTP_Media_Channel.h"
#include "platform/MessageBus.h"

#include <cstdio>
#include <string_view>

namespace {

std::mutex g_writerLock;
std::shared_ptr<CRogueReportWriter> g_writer; // guarded by g_writerLock

std::shared_ptr<CRogueReportWriter> Writer() {
    std::lock_guard lock(g_writerLock);
    return g_writer;
}

// "%s:%d::%s:%d", made without a format: every new stream no call announced is looked up by it.
KeyBuffer Key(const std::string& sourceAddress, int sourcePort, const std::string& destAddress,
              int destPort) {
    return KeyBuffer::Pair(sourceAddress, sourcePort, destAddress, destPort);
}

// The key of a stream of another SSRC on the same addresses: the key, "#" and the SSRC.
std::string SsrcKey(const std::string& sourceAddress, int sourcePort,
                    const std::string& destAddress, int destPort, uint32_t ssrc) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "#%08X", ssrc);
    return Key(sourceAddress, sourcePort, destAddress, destPort).String() + tail;
}

unsigned Id(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(object));
}

} // namespace

void SetRogueReportWriter(std::shared_ptr<CRogueReportWriter> writer) {
    std::lock_guard lock(g_writerLock);
    g_writer = std::move(writer);
}

CRTP_Media_Channel_List& RogueChannelList() {
    // The lists the streams refer to go after this one at exit.
    KeepFlowListAlive();
    DuplicateChannelList();
    static CRTP_Media_Channel_List list;
    return list;
}

CRTP_Media_Channel_List::~CRTP_Media_Channel_List() {
    Clear();
}

int CRTP_Media_Channel_List::Lock() {
    m_lock.lock();
    ++m_locked;
    return 1;
}

int CRTP_Media_Channel_List::Unlock() {
    --m_locked;
    m_lock.unlock();
    return 1;
}

int CRTP_Media_Channel_List::Add(const std::shared_ptr<CRTP_Media_Channel>& channel,
                                 const std::string& sourceAddress, int sourcePort,
                                 const std::string& destAddress, int destPort) {
    return AddUnder(channel, Key(sourceAddress, sourcePort, destAddress, destPort).String());
}

int CRTP_Media_Channel_List::AddForSsrc(const std::shared_ptr<CRTP_Media_Channel>& channel,
                                        const std::string& sourceAddress, int sourcePort,
                                        const std::string& destAddress, int destPort,
                                        uint32_t ssrc) {
    return AddUnder(channel, SsrcKey(sourceAddress, sourcePort, destAddress, destPort, ssrc));
}

int CRTP_Media_Channel_List::AddUnder(const std::shared_ptr<CRTP_Media_Channel>& channel,
                                      std::string key) {
    if (!channel)
        return 0;
    std::lock_guard lock(m_lock);
    if (!channel->IsRogue()) {
        LogDebug("CRTP_Media_Channel_List: Add Was Called For A Non Rogue Channel");
        return 0;
    }
    const auto place = m_channels.lower_bound(key);
    if (place != m_channels.end() && place->first == key) {
        LogDebug("RTPMediaList: Add was called for channel %08x for key '%s' but a entry %08x "
                 "already exists.",
                 Id(channel.get()), key.c_str(), Id(place->second.get()));
        return 0;
    }
    m_channels.emplace_hint(place, std::move(key), channel);
    channel->rogueListed = 1;
    switch (channel->GetClass()) {
    case CRTP_Media_Channel::Class::Audio:
        m_audio.fetch_add(1, std::memory_order_relaxed);
        MessageBus::PostViewMessage(UM_ADD_ROGUE_AUDIO, channel);
        break;
    case CRTP_Media_Channel::Class::Video:
        m_video.fetch_add(1, std::memory_order_relaxed);
        MessageBus::PostViewMessage(UM_ADD_ROGUE_VIDEO, channel);
        break;
    default:
        LogDebug("RTPMediaList: Add was called For Unknown Type Of Channel");
        m_unknown.fetch_add(1, std::memory_order_relaxed);
        break;
    }
    BumpCounter(InstanceCounter::RtpMediaChannelListAdds);
    return 1;
}

void CRTP_Media_Channel_List::WriteRow(const CRTP_Media_Channel& channel, bool countDown) {
    const auto writer = Writer();
    switch (channel.GetClass()) {
    case CRTP_Media_Channel::Class::Audio:
        if (writer && writer->IsRogueAudioReportEnabled())
            writer->WriteRogueAudioReportRow(channel);
        if (countDown)
            LowerStreamCount(m_audio);
        break;
    case CRTP_Media_Channel::Class::Video:
        if (writer && writer->IsRogueVideoReportEnabled())
            writer->WriteRogueVideoReportRow(channel);
        if (countDown)
            LowerStreamCount(m_video);
        break;
    default:
        if (countDown) {
            LogDebug("RTPMediaList: Remove was called For Unknown Type Of Channel");
            LowerStreamCount(m_unknown);
        }
        break;
    }
}

void CRTP_Media_Channel_List::WriteRtcpRow(const CRTP_Media_Channel& channel) {
    const auto found = m_rtcp.find(&channel);
    if (found == m_rtcp.end() || found->second->packets == 0)
        return;
    const auto writer = Writer();
    if (writer && writer->IsRTCPXRReportEnabled())
        writer->WriteRogueRTCPXRReportRow(channel, *found->second);
}

CRTCP_Media_Channel* CRTP_Media_Channel_List::RtcpChannelOf(const CRTP_Media_Channel& stream,
                                                            bool make) {
    std::lock_guard lock(m_lock);
    if (stream.rogueListed == 0)
        return nullptr;
    const auto found = m_rtcp.find(&stream);
    if (found != m_rtcp.end())
        return found->second.get();
    if (!make || Contains(stream) == 0)
        return nullptr;
    auto rtcp = std::make_shared<CRTCP_Media_Channel>();
    // The list holds both, and lets go of the RTCP stream no later than of the stream.
    rtcp->companion = const_cast<CRTP_Media_Channel*>(&stream);
    return m_rtcp.emplace(&stream, std::move(rtcp)).first->second.get();
}

int CRTP_Media_Channel_List::Remove(const CRTP_Media_Channel& channel,
                                    const std::string& sourceAddress, int sourcePort,
                                    const std::string& destAddress, int destPort) {
    std::lock_guard lock(m_lock);
    if (!channel.IsRogue()) {
        LogDebug("RTPMediaList: Remove Was Called For A Non Rogue Channel");
        return 0;
    }
    const KeyBuffer key = Key(sourceAddress, sourcePort, destAddress, destPort);
    auto found = m_channels.find(key.View());
    if (found == m_channels.end() || found->second.get() != &channel)
        found = m_channels.find(
            SsrcKey(sourceAddress, sourcePort, destAddress, destPort, channel.ssrc));
    if (found == m_channels.end() || found->second.get() != &channel) {
        LogDebug("RTPMediaList: Remove Was Called For A Nonexistant Channel - %s",
                 key.String().c_str());
        return 1;
    }
    // The caller holds the stream, so it outlives this entry.
    m_channels.erase(found);
    channel.rogueListed = 0;
    WriteRow(channel, true);
    WriteRtcpRow(channel);
    m_rtcp.erase(&channel);
    BumpCounter(InstanceCounter::RtpMediaChannelListRemoves);
    return 1;
}

std::shared_ptr<CRTP_Media_Channel> CRTP_Media_Channel_List::Find(const std::string& sourceAddress,
                                                                  int sourcePort,
                                                                  const std::string& destAddress,
                                                                  int destPort) {
    std::lock_guard lock(m_lock);
    const auto found =
        m_channels.find(Key(sourceAddress, sourcePort, destAddress, destPort).View());
    return found == m_channels.end() ? nullptr : found->second;
}

std::shared_ptr<CRTP_Media_Channel>
CRTP_Media_Channel_List::FindForSsrc(const std::string& sourceAddress, int sourcePort,
                                     const std::string& destAddress, int destPort, uint32_t ssrc) {
    std::lock_guard lock(m_lock);
    const auto found =
        m_channels.find(Key(sourceAddress, sourcePort, destAddress, destPort).View());
    if (found != m_channels.end() && found->second->ssrc == ssrc)
        return found->second;
    const auto other =
        m_channels.find(SsrcKey(sourceAddress, sourcePort, destAddress, destPort, ssrc));
    return other == m_channels.end() ? nullptr : other->second;
}

std::vector<std::shared_ptr<CRTP_Media_Channel>>
CRTP_Media_Channel_List::FindEvery(const std::string& sourceAddress, int sourcePort,
                                   const std::string& destAddress, int destPort) {
    std::lock_guard lock(m_lock);
    const KeyBuffer key = Key(sourceAddress, sourcePort, destAddress, destPort);
    const std::string_view plain = key.View();
    std::vector<std::shared_ptr<CRTP_Media_Channel>> streams;
    // The key sorts first, then its "#" keys.
    for (auto place = m_channels.lower_bound(plain); place != m_channels.end(); ++place) {
        const std::string_view listed = place->first;
        if (listed.substr(0, plain.size()) != plain ||
            (listed.size() > plain.size() && listed[plain.size()] != '#'))
            break;
        streams.push_back(place->second);
    }
    return streams;
}

int CRTP_Media_Channel_List::Contains(const CRTP_Media_Channel& channel) {
    std::lock_guard lock(m_lock);
    // The timers ask for every stream every few seconds: a stream in no list, or under the key
    // of its own addresses, is answered without walking the list.
    if (channel.rogueListed == 0)
        return 0;
    const auto found = m_channels.find(
        Key(channel.mediaAddress, channel.mediaPort, channel.destAddress, channel.destPort).View());
    if (found != m_channels.end() && found->second.get() == &channel)
        return 1;
    for (const auto& [key, listed] : m_channels) {
        if (listed.get() == &channel)
            return 1;
    }
    return 0;
}

std::vector<std::shared_ptr<CRTP_Media_Channel>> CRTP_Media_Channel_List::Snapshot() {
    std::lock_guard lock(m_lock);
    std::vector<std::shared_ptr<CRTP_Media_Channel>> streams;
    streams.reserve(m_channels.size());
    for (const auto& [key, channel] : m_channels)
        streams.push_back(channel);
    return streams;
}

void CRTP_Media_Channel_List::Report() {
    std::lock_guard lock(m_lock);
    for (const auto& [key, channel] : m_channels) {
        if (!channel->IsRogue()) {
            LogDebug("RTPMediaList: Non Rogue Stream Detected In Report");
            continue;
        }
        WriteRow(*channel, false);
        WriteRtcpRow(*channel);
    }
}

void CRTP_Media_Channel_List::Clear() {
    decltype(m_channels) released;
    decltype(m_rtcp) releasedRtcp;
    {
        std::lock_guard lock(m_lock);
        for (const auto& [key, channel] : m_channels) {
            if (!channel->IsRogue())
                LogDebug("RTPMediaList: Non Rogue Stream Detected In Clear");
            channel->rogueListed = 0;
            BumpCounter(InstanceCounter::RtpMediaChannelListRemoves);
        }
        released.swap(m_channels);
        releasedRtcp.swap(m_rtcp);
        m_audio.store(0, std::memory_order_relaxed);
        m_video.store(0, std::memory_order_relaxed);
        m_unknown.store(0, std::memory_order_relaxed);
    }
    // The streams are let go outside the lock: a stream's end takes the duplicate list's lock.
}

size_t CRTP_Media_Channel_List::GetCount() {
    std::lock_guard lock(m_lock);
    return m_channels.size();
}
