#include "media/DTMFEvent.h"

#include "media/RTP_Media_Channel.h"

#include <memory>
#include <mutex>

char DTMFEventToChar(uint8_t event) {
    if (event <= 9)
        return static_cast<char>('0' + event);
    switch (event) {
    case 10:
        return '*';
    case 11:
        return '#';
    case 12:
    case 13:
    case 14:
    case 15:
        return static_cast<char>('A' + (event - 12));
    case 16:
        return 'F';
    default:
        return '?';
    }
}

void CRTP_Audio_Media_Channel::AddDTMFEvent(const CClock_Time& time, uint8_t event, char digit,
                                            uint8_t power, uint16_t eventDuration, uint8_t marker,
                                            uint16_t sequence, uint32_t timestamp) {
    DtmfRecord* dtmf = m_dtmf.load(std::memory_order_relaxed);
    if (dtmf == nullptr) {
        dtmf = new DtmfRecord;
        m_dtmf.store(dtmf, std::memory_order_release);
    }
    auto record = std::make_shared<CDTMFEvent>();
    record->time = time;
    if (dtmf->lastTime.GetTime() != 0)
        record->elapsed.SetTime(time.GetTime() - dtmf->lastTime.GetTime());
    record->event = event;
    record->digit = digit;
    record->power = power;
    record->duration = eventDuration;
    record->marker = marker;
    record->sequence = sequence;
    record->timestamp = timestamp;
    std::lock_guard guard(dtmf->lock);
    dtmf->events.push_back(std::move(record));
    dtmf->lastTime = time;
    // A tone repeats its packet with one timestamp; only a new timestamp is a new key press.
    if (static_cast<int64_t>(timestamp) != dtmf->lastTimestamp) {
        dtmf->lastTimestamp = timestamp;
        dtmf->digits.push_back(digit);
    }
}

void CRTP_Audio_Media_Channel::CopyDTMF(size_t from, std::string& digits,
                                        std::vector<std::shared_ptr<const CDTMFEvent>>& events,
                                        size_t& count) const {
    events.clear();
    const DtmfRecord* dtmf = Dtmf();
    if (dtmf == nullptr) {
        digits.clear();
        count = 0;
        return;
    }
    std::lock_guard guard(dtmf->lock);
    digits = dtmf->digits;
    count = dtmf->events.size();
    size_t index = 0;
    for (const std::shared_ptr<CDTMFEvent>& event : dtmf->events)
        if (index++ >= from)
            events.push_back(event);
}
