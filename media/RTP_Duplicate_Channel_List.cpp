#include "media/RTP_Duplicate_Channel_List.h"

#include "calls/MediaKeys.h"
#include "core/Log.h"
#include "media/AlarmThresholds.h"
#include "media/RTP_Media_Channel.h"
#include "platform/StrFormat.h"

#include "calls/VoIPCall.h"

namespace {

// "%s:%d" of the destination, made without a format: every audio stream's end asks for it.
KeyBuffer DestinationKey(const CRTP_Media_Channel& channel) {
    return KeyBuffer::Address(channel.destAddress, channel.destPort);
}

} // namespace

CRTP_Duplicate_Channel_List& DuplicateChannelList() {
    // Never destroyed: streams held by lists that are torn down at exit in any order still
    // take their destination off it as they go.
    static CRTP_Duplicate_Channel_List* const list = new CRTP_Duplicate_Channel_List;
    return *list;
}

CRTP_Duplicate_Channel_List::~CRTP_Duplicate_Channel_List() {
    Clear();
}

int CRTP_Duplicate_Channel_List::Lock() {
    if (!m_mutex.try_lock_for(kLockTimeout)) {
        LogWarning("CRTP_Duplicate_Channel_List:  Error acquiring lock.");
        return 0;
    }
    m_locked = 1;
    return 1;
}

int CRTP_Duplicate_Channel_List::Unlock() {
    m_locked = 0;
    m_mutex.unlock();
    return 1;
}

void CRTP_Duplicate_Channel_List::PreDetect(CRTP_Media_Channel* channel) {
    if (channel == nullptr)
        return;
    if (Lock() == 0) {
        LogWarning("CRTP_Duplicate_Channel_List::PreDetect - Can't lock the list");
        return;
    }
    // Held until the lock is let go: the last reference ending here would take the lock again.
    std::shared_ptr<CRTP_Media_Channel> registered;
    const auto found = m_destinations.find(DestinationKey(*channel).View());
    if (found != m_destinations.end())
        registered = found->second.lock();
    if (registered && registered.get() != channel)
        channel->duplicateSnapshot = registered->packets;
    Unlock();
}

void CRTP_Duplicate_Channel_List::Detect(const std::shared_ptr<CRTP_Media_Channel>& channel) {
    if (!channel)
        return;
    if (Lock() == 0) {
        LogWarning("CRTP_Duplicate_Channel_List::Detect - Can't lock the list");
        return;
    }
    const KeyBuffer key = DestinationKey(*channel);
    auto found = m_destinations.find(key.View());
    std::shared_ptr<CRTP_Media_Channel> registered;
    if (found != m_destinations.end())
        registered = found->second.lock();
    if (!registered) {
        // A free destination, or one whose stream is gone.
        if (found != m_destinations.end())
            found->second = channel;
        else
            m_destinations.emplace(key.String(), channel);
        BumpCounter(InstanceCounter::DuplicateChannelsAdded);
        Unlock();
        return;
    }
    if (registered == channel || registered->Get_Stop() != 0 ||
        channel->duplicateSnapshot == registered->packets) {
        Unlock();
        return;
    }
    const std::string text = StrFormat(
        "Duplicate RTP Destination Detected. %s:%d And %s:%d Are Sending To %s:%d.",
        channel->sourceAddress.c_str(), channel->sourcePort, registered->sourceAddress.c_str(),
        registered->sourcePort, channel->destAddress.c_str(), channel->destPort);
    CVoIPCall* owner = channel->ownerCall;
    const int component =
        channel->kind == MEDIA_KIND_AUDIO ? CMetric::COMPONENT_AUDIO : CMetric::COMPONENT_VIDEO;
    const int source =
        owner != nullptr && channel->mediaAddress == owner->GetSourceAddress() ? 1 : 2;
    CMetric& series = channel->MakeDuplicateDestination();
    series.Setup2(text, owner, channel->startTime, component, CMetric::METRIC_ONE_WAY, source);
    series.SetHighThresholds(g_AlarmThresholds.GetDuplicateAlertThreshold(),
                             g_AlarmThresholds.GetDuplicateAlarmThreshold());
    series.SetSourceAddress(channel->sourceAddress);
    series.SetDestAddress(channel->destAddress);
    const int check = g_AlarmThresholds.IsEnabled(AlarmRow::DuplicateDestination) ? 1 : 0;
    const auto packets = static_cast<double>(channel->packets);
    const CClock_Time time = channel->lastPacketTime;
    // The sample may raise an event that goes to the view: not under this list's lock.
    Unlock();
    series.AddSample(packets, time, check);
}

void CRTP_Duplicate_Channel_List::Remove(const CRTP_Media_Channel& channel) {
    if (Lock() == 0) {
        LogWarning("CRTP_Duplicate_Channel_List::Remove - Can't lock the list");
        return;
    }
    if (const auto found = m_destinations.find(DestinationKey(channel).View());
        found != m_destinations.end()) {
        m_destinations.erase(found);
        BumpCounter(InstanceCounter::DuplicateChannelsRemoved);
    }
    Unlock();
}

void CRTP_Duplicate_Channel_List::Clear() {
    if (Lock() == 0)
        return;
    m_destinations.clear();
    Unlock();
}

size_t CRTP_Duplicate_Channel_List::GetCount() {
    if (Lock() == 0)
        return 0;
    const size_t count = m_destinations.size();
    Unlock();
    return count;
}

std::shared_ptr<CRTP_Media_Channel>
CRTP_Duplicate_Channel_List::Find(const std::string& destAddress, int destPort) {
    if (Lock() == 0)
        return nullptr;
    std::shared_ptr<CRTP_Media_Channel> registered;
    const auto found = m_destinations.find(KeyBuffer::Address(destAddress, destPort).View());
    if (found != m_destinations.end())
        registered = found->second.lock();
    Unlock();
    return registered;
}
