#pragma once

#include <memory>

class CVoIPCall;

// The media of one call: its RTP and RTCP channels and its one-way media series. The media
// subsystem builds on the call model, so the call holds its media through this interface and
// the media subsystem installs the factory that makes it at start-up. Without a factory a call
// has no media (the call model's own tools and tests run that way).
class CCallMedia {
public:
    virtual ~CCallMedia() = default;
    // The call was set up afresh (CVoIPCall::Initialize): the one-way series start again.
    virtual void Initialize(CVoIPCall& call) = 0;
};

// Makes the media of a new call; called from the call's constructor, so it must not call the
// call's virtual operations.
using CallMediaFactory = std::unique_ptr<CCallMedia> (*)(CVoIPCall& call);

// Installs the factory (null removes it); calls made afterwards get media.
void SetCallMediaFactory(CallMediaFactory factory);
CallMediaFactory GetCallMediaFactory();
