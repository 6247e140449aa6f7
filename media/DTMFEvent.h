#pragma once

#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"

#include <cstdint>

// One RFC 2833 telephone-event packet of an audio stream, as the detail panels list it. The
// stream's event list owns the records.
class CDTMFEvent : private InstanceCounted<InstanceCounter::DtmfEventsCreated,
                                           InstanceCounter::DtmfEventsDeleted> {
public:
    CClock_Time time;
    // Since the stream's previous event packet; 0 for its first.
    CClock_Time elapsed;
    uint8_t event = 0;
    char digit = '?';
    // The second event byte without bit 6: bit 7 is the end bit, bits 5-0 the volume.
    uint8_t power = 0;
    uint16_t duration = 0;
    uint8_t marker = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;

    bool IsEnd() const { return (power & 0x80) != 0; }
};

// The keypad character of an event number: '0'-'9', '*', '#', 'A'-'D', 'F' for flash, '?'.
char DTMFEventToChar(uint8_t event);
