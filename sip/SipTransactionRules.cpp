#include "sip/SipTransactionRules.h"

#include "calls/CallMedia.h"
#include "calls/Endpoint.h"
#include "calls/SipCall.h"
#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageLine.h"
#include "sip/TextLines.h"

#include <mutex>

namespace {

bool InRange(int code, int low, int high) {
    return code >= low && code <= high;
}

bool IsReplay() {
    return Configuration.IsReplayMode();
}

bool IsQuiet() {
    return IsQuietReporting();
}

// The text of the message's first Server (or User-Agent) line when it parses as valid.
template <class Line>
const std::string* ProductText(CSipMessage& message, int lineType,
                               const std::string& (Line::*get)() const) {
    auto* line = dynamic_cast<Line*>(message.FindLine(lineType));
    if (line == nullptr || !line->ParseLine())
        return nullptr;
    return &(line->*get)();
}

// The party that sent the message: its MAC address, and the product it names, go to the
// call's side and, outside quiet mode, to that side's endpoint when the endpoint lacks them.
void FillSide(const SipRuleContext& context, bool request) {
    CSipCall& call = *context.call;
    const std::string& mac = context.flow.GetSourceMAC();
    const std::string* product =
        request ? ProductText<CUserAgentLine>(context.message, LINE_USER_AGENT,
                                              &CUserAgentLine::GetUserAgent)
                : ProductText<CServerLine>(context.message, LINE_SERVER, &CServerLine::GetServer);
    (request ? call.sourceMAC : call.destMAC) = mac;
    std::string& description = request ? call.sourceDescription : call.destDescription;
    if (IsQuiet()) {
        if (product != nullptr)
            description = *product;
        return;
    }
    const std::shared_ptr<CEndpoint>& endpoint =
        request ? call.GetSourceEndpoint() : call.GetDestEndpoint();
    if (!endpoint)
        return;
    if (endpoint->GetDescription().empty() && product != nullptr) {
        endpoint->SetDescription(*product);
        description = *product;
    }
    if (endpoint->GetMACAddress().empty())
        endpoint->SetMACAddress(mac);
}

// Replaces the call's timers by those `create` arms, under the call's timer lock. Outside
// replay only, unless `always`.
template <class Create>
void ChangeTimers(const SipRuleContext& context, const char* lockMessage, bool always,
                  Create create) {
    if (IsReplay() && !always)
        return;
    CSipCall& call = *context.call;
    std::unique_lock lock(call.GetTimerLock(), CVoIPCall::kTimerLockTimeout);
    if (!lock.owns_lock()) {
        LogError("%s", lockMessage);
        return;
    }
    call.DeleteTimers();
    const std::shared_ptr<CVoIPCall> held = context.call;
    create(call, held);
}

void StartupTimer(CSipCall& call, const std::shared_ptr<CVoIPCall>& held) {
    if (Configuration.GetCallStartupTimeout() > 0)
        call.CreateStartupTimer(held);
}

void CountResponse(CSipTransactionCounts& counts, int code) {
    if (InRange(code, 100, 199))
        ++counts.provisional;
    else if (InRange(code, 200, 299))
        ++counts.successes;
    else if (InRange(code, 300, 699))
        ++counts.failures;
}

void SetStateAndText(CSipCall& call, int state, const char* text) {
    call.SetState(state);
    call.SetStateText(text);
}

void RaiseState(CSipCall& call, int state) {
    if (call.GetState() < state)
        call.SetState(state);
}

std::string ReasonOf(const CSipMessage& message) {
    const char* reason = message.GetResponseText();
    return reason != nullptr ? reason : "";
}

void RegisterRule(SipRuleContext& context) {
    CSipCall& call = *context.call;
    CSipMessage& message = context.message;
    if (message.IsKind(MESSAGE_KIND_REQUEST)) {
        ++call.registers.requests;
        const int expires = message.GetExpires();
        call.SetRegistrationTTL(expires);
        call.SetRegistrationPending(expires > 0 ? 1 : 0);
        FillSide(context, true);
        return;
    }
    const int code = message.GetResponseCode();
    bool unregister = false;
    if (code >= 200) {
        if (!call.IsRegistrationPending()) {
            // Only an answer to a REGISTER that asked for no expiry ends the registration. An
            // answer sent again for a REGISTER already answered (time-to-live still running)
            // refreshes it like the first one did.
            unregister = call.GetRegistrationTTL() == 0;
        } else if (message.GetExpires() > 0) {
            call.SetRegistrationTTL(message.GetExpires());
        }
    }
    FillSide(context, false);
    if (InRange(code, 100, 199))
        ++call.registers.provisional;
    else if (InRange(code, 200, 299) && call.GetRegistrationTTL() > 0)
        ++call.registers.successes;
    else if (InRange(code, 300, 699))
        ++call.registers.failures;
    if (InRange(code, 200, 299) && call.GetRegistrationTTL() > 0) {
        call.SetRegistrationPending(0);
        call.UpdateRegistration(context.time);
    }
    if (code >= 300) {
        if (code == 401 || code == 407)
            call.Unregister(context.time);
        else
            call.RegistrationError(code, ReasonOf(message), context.time);
        return;
    }
    if (unregister)
        call.Unregister(context.time);
}

void InviteResponse(SipRuleContext& context) {
    CSipCall& call = *context.call;
    const int code = context.message.GetResponseCode();
    FillSide(context, false);
    if (code >= 300 && call.GetState() == STATE_CONNECTED) {
        // A refused re-INVITE (488, 491...) leaves the confirmed dialog and its media as they
        // were: the call stays up.
        ++call.invites.failures;
        return;
    }
    if (InRange(code, 100, 199)) {
        if (call.GetState() < STATE_CONNECTED) {
            ++call.invites.provisional;
            RaiseState(call, STATE_CONNECTING);
            if (code == 100)
                call.SetStateText("Trying");
            if (code == 180) {
                call.SetRingingTime(context.time);
                if (call.GetState() < STATE_RINGING)
                    SetStateAndText(call, STATE_RINGING, "Ringing");
                // A callee's ringing that comes back through a proxy names the proxy.
                const CAPO& flow = context.flow;
                if (call.GetRegistrar().empty() &&
                    call.GetSourceAddress() == flow.GetDestAddress() &&
                    call.GetDestAddress() != flow.GetSourceAddress())
                    call.SetRegistrar(flow.GetSourceAddress());
            }
            if (code == 183)
                call.SetStateText("Progress");
        }
    } else if (InRange(code, 200, 299)) {
        ++call.invites.successes;
        call.SetAnswerTime(context.time);
        RaiseState(call, STATE_CONNECTING);
        if (call.GetDestAddress().empty())
            call.SetDestIP(context.flow.GetSourceAddress());
    } else if (code == 401 || code == 407) {
        ++call.invites.failures;
        RaiseState(call, STATE_CONNECTING);
        call.SetStateText("Authorizing");
    } else if (InRange(code, 300, 399)) {
        ++call.invites.failures;
        RaiseState(call, STATE_REDIRECTING);
        call.SetStateText("Redirecting");
    } else if (code == 480) {
        ++call.invites.failures;
        SetStateAndText(call, STATE_NOT_AVAILABLE, "Not Available");
    } else if (code == 486) {
        ++call.invites.failures;
        ++call.invitesBusy;
        call.CallBusy();
        call.SetStateText("Busy");
    } else if (InRange(code, 400, 499)) {
        ++call.invites.failures;
        SetStateAndText(call, STATE_ERROR, "Client Error");
    } else if (InRange(code, 500, 599)) {
        ++call.invites.failures;
        SetStateAndText(call, STATE_ERROR, "Server Error");
    } else if (InRange(code, 600, 699)) {
        ++call.invites.failures;
        SetStateAndText(call, STATE_ERROR, "Global Error");
    }
    call.SetInitialResponseTime(context.time);
}

void InviteRule(SipRuleContext& context) {
    if (context.message.IsKind(MESSAGE_KIND_RESPONSE)) {
        InviteResponse(context);
        return;
    }
    ++context.call->invites.requests;
    ChangeTimers(context, "SIP INVITE: Error In Lock", false, &StartupTimer);
    FillSide(context, true);
}

void AckRule(SipRuleContext& context) {
    CSipCall& call = *context.call;
    const int method = call.GetLastResponseMethod();
    const int code = call.GetLastResponseCode();
    const std::string& reason = call.GetLastResponseReason();
    const bool toInvite = method == METHOD_INVITE;
    if (call.GetState() != STATE_CONNECTED) {
        if (toInvite && (InRange(code, 100, 299) || code == 401 || code == 407)) {
            ChangeTimers(context, "SIP ACK: Error In Lock", false,
                         [&context](CSipCall& timed, const std::shared_ptr<CVoIPCall>& held) {
                             if (Configuration.GetCallIdleTimeoutBoth() > 0)
                                 timed.CreateIdleTimerBoth(held);
                             if (Configuration.GetCallIdleTimeoutEither() > 0)
                                 timed.CreateIdleTimerEither(held);
                             StartOneWayMediaTimers(context.call);
                         });
            if (call.GetState() < STATE_CONNECTED && code <= 299) {
                call.SetState(STATE_CONNECTED);
                call.SetConnectedTime(context.time);
            }
        } else if (code == 401 || code == 407) {
            ++call.acks;
            LogDebug("ACK: challenged : Last Response Code = %d, last response type = %d", code,
                     method);
        } else if (code == 480 || code == 486) {
            ++call.acks;
            LogDebug("ACK: challenged : Last Response Code = %d, last response type = %d", code,
                     method);
            context.outcome.succeeded = true;
        } else if (code >= 400) {
            ++call.acks;
            context.outcome.Fail(code, reason);
        } else {
            ++call.acks;
            LogDebug("ACK: default condition: Last Response Code = %d, last response type = %d",
                     code, method);
        }
        return;
    }
    // In a confirmed dialog an ACK answers a re-INVITE: its refusal ended nothing.
    if (toInvite && (InRange(code, 200, 299) || IsSipFailureResponse(code) != 0))
        ++call.acks;
}

void ByeRule(SipRuleContext& context) {
    CSipCall& call = *context.call;
    const CAPO& flow = context.flow;
    if (context.message.IsKind(MESSAGE_KIND_REQUEST)) {
        call.SetDisconnectTime(context.time, flow.GetSourceAddress() == call.GetSourceAddress()
                                                 ? TERMINATOR_SOURCE
                                                 : TERMINATOR_DESTINATION);
        ++call.byes.requests;
        ChangeTimers(context, "SIP BYE: Error In Lock", false,
                     [](CSipCall& timed, const std::shared_ptr<CVoIPCall>& held) {
                         if (Configuration.GetCallShutdownTimeout() > 0)
                             timed.CreateShutdownTimer(held);
                     });
        return;
    }
    const int code = context.message.GetResponseCode();
    CountResponse(call.byes, code);
    if (InRange(code, 200, 299))
        SetStateAndText(call, STATE_COMPLETED, "Completed");
    else if (InRange(code, 300, 399))
        SetStateAndText(call, STATE_ERROR, "Redirected");
    else if (InRange(code, 400, 499))
        SetStateAndText(call, STATE_ERROR, "Client Error");
    else if (InRange(code, 500, 599))
        SetStateAndText(call, STATE_ERROR, "Server Error");
    else if (InRange(code, 600, 699))
        SetStateAndText(call, STATE_ERROR, "Global Error");
    const auto isParty = [&call](const std::string& address) {
        return address == call.GetSourceAddress() || address == call.GetDestAddress();
    };
    if (!isParty(flow.GetDestAddress()) && !isParty(flow.GetSourceAddress()))
        return;
    if (InRange(code, 200, 299)) {
        call.SetEndTime(context.time);
        context.outcome.succeeded = true;
    } else if (code >= 300) {
        call.SetEndTime(context.time);
        context.outcome.Fail(code, ReasonOf(context.message));
    }
}

void DefaultRule(SipRuleContext& context) {
    CSipCall& call = *context.call;
    CSipMessage& message = context.message;
    const bool request = message.IsKind(MESSAGE_KIND_REQUEST);
    const int code = message.GetResponseCode();
    if (call.invites.requests > 0) {
        if (request) {
            ++call.others.requests;
        } else if (code >= 100) {
            if (code <= 199)
                ++call.others.provisional;
            else if (code <= 299)
                ++call.others.successes;
            else
                ++call.others.failures;
        }
        return;
    }
    if (!request) {
        if (InRange(code, 200, 299))
            context.outcome.succeeded = true;
        else if (code >= 300)
            context.outcome.Fail(code, ReasonOf(message));
        return;
    }
    ++call.others.requests;
    if (message.IsMethod(METHOD_OPTIONS))
        ChangeTimers(context, "SIP Options: Error In Lock", true, &StartupTimer);
}

} // namespace

int IsSipFailureResponse(int code) {
    if (code <= 399 || code == 401 || code == 407 || code == 486 || code == 487)
        return 0;
    return 1;
}

void StartOneWayMediaTimers(const std::shared_ptr<CSipCall>& call) {
    CCallMedia* media = call->GetMedia();
    if (!media)
        return;
    // Each medium whose one-way check is on gets its series named after the call and its pair
    // of timers.
    for (const OneWayMedium medium : {OneWayMedium::Audio, OneWayMedium::Video}) {
        if (media->GetOneWayTraffic(medium).check != 1)
            continue;
        media->NameOneWaySeries(medium, call->GetSourceName(), call->GetCallIdentifierText(),
                                call->GetSourceAddress(), call->GetDestAddress());
        if (medium == OneWayMedium::Audio)
            call->CreateBidirectionalAudioTimers(call);
        else
            call->CreateBidirectionalVideoTimers(call);
    }
}

void ApplySipTransactionRules(SipRuleContext& context) {
    // A message whose start line could not be read is neither request nor response: no rule
    // fits it, and its parse errors end the call.
    const bool known = context.message.IsKind(MESSAGE_KIND_REQUEST) ||
                       context.message.IsKind(MESSAGE_KIND_RESPONSE);
    if (!context.call || !known)
        return;
    switch (context.message.GetMethod()) {
    case METHOD_REGISTER:
        RegisterRule(context);
        break;
    case METHOD_INVITE:
        InviteRule(context);
        break;
    case METHOD_ACK:
        AckRule(context);
        break;
    case METHOD_BYE:
        ByeRule(context);
        break;
    default:
        DefaultRule(context);
        break;
    }
}
