#pragma once

#include "core/Clock_Time.h"

#include <cstdint>
#include <memory>
#include <string>

class CVoIPCall;

// The two media whose one-way flow the call's timers watch.
enum class OneWayMedium { Audio, Video };

// What a one-way timer needs to judge one medium of a call: the traffic of its two directions
// and the medium's one-way settings (seconds, and whether the thresholds are checked).
struct OneWayTraffic {
    uint64_t sourcePackets = 0;
    uint64_t destPackets = 0;
    CClock_Time sourceLastPacket;
    CClock_Time destLastPacket;
    double alertThreshold = 0;
    double alarmThreshold = 0;
    int check = 0;
};

// The media of one call: its RTP and RTCP channels and its one-way media series. The media
// subsystem builds on the call model, so the call holds its media through this interface and
// the media subsystem installs the factory that makes it at start-up. Without a factory a call
// has no media (the call model's own tools and tests run that way).
class CCallMedia {
public:
    virtual ~CCallMedia() = default;
    // The call was set up afresh (CVoIPCall::Initialize): the one-way series start again.
    virtual void Initialize(CVoIPCall& call) = 0;
    // The traffic and settings of one medium, read by the one-way timers.
    virtual OneWayTraffic GetOneWayTraffic(OneWayMedium medium) const = 0;
    // Names the medium's one-way series after the call whose timers start watching it: the
    // party text, the call identifier and the two addresses its alerts and alarms will carry.
    virtual void NameOneWaySeries(OneWayMedium medium, const std::string& partyText,
                                  const std::string& callId, const std::string& sourceAddress,
                                  const std::string& destAddress) = 0;
    // Feeds the medium's one-way series: its description and party name become `description`
    // and `partyName`, then one sample of `value` seconds taken at `time` is added.
    virtual void AddOneWaySample(OneWayMedium medium, const std::string& description,
                                 const std::string& partyName, double value,
                                 const CClock_Time& time, int check) = 0;
};

// Makes the media of a new call; called from the call's constructor, so it must not call the
// call's virtual operations.
using CallMediaFactory = std::unique_ptr<CCallMedia> (*)(CVoIPCall& call);

// Installs the factory (null removes it); calls made afterwards get media.
void SetCallMediaFactory(CallMediaFactory factory);
CallMediaFactory GetCallMediaFactory();
