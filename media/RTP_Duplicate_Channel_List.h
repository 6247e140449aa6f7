#pragma once

#include "core/InstanceCounters.h"
#include "platform/SpinLock.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CRTP_Media_Channel;

// The first stream seen for each RTP destination "%s:%d". A second source that keeps sending to
// a registered destination gets a "Duplicate RTP Destination" sample on its own series.
//
// Entries refer to their streams weakly: a stream that went away (whatever the check's
// setting when it did) leaves an entry that counts as free, never a stream to read.
class CRTP_Duplicate_Channel_List
    : private InstanceCounted<InstanceCounter::DuplicateChannelListsCreated,
                              InstanceCounter::DuplicateChannelListsDeleted> {
public:
    static constexpr std::chrono::milliseconds kLockTimeout{5000};

    CRTP_Duplicate_Channel_List() = default;
    ~CRTP_Duplicate_Channel_List();
    CRTP_Duplicate_Channel_List(const CRTP_Duplicate_Channel_List&) = delete;
    CRTP_Duplicate_Channel_List& operator=(const CRTP_Duplicate_Channel_List&) = delete;

    int Lock();
    int Unlock();

    // Notes the packet count of the stream registered for the channel's destination.
    void PreDetect(CRTP_Media_Channel* channel);
    // Registers the channel for a free destination, or samples its duplicate-destination
    // series when another source is still sending there.
    void Detect(const std::shared_ptr<CRTP_Media_Channel>& channel);
    // Drops the channel's destination, whichever stream registered it.
    void Remove(const CRTP_Media_Channel& channel);
    void Clear();
    size_t GetCount();
    // The stream registered for a destination, null when none (or it is gone).
    std::shared_ptr<CRTP_Media_Channel> Find(const std::string& destAddress, int destPort);

private:
    SpinLock m_mutex;
    int m_locked = 0; // guarded by m_mutex
    // By "destination:port", looked up by views of the key.
    std::map<std::string, std::weak_ptr<CRTP_Media_Channel>, std::less<>>
        m_destinations; // guarded by m_mutex
};

// The process-wide duplicate-destination list.
CRTP_Duplicate_Channel_List& DuplicateChannelList();
