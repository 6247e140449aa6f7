#pragma once

#include "core/Clock_Time.h"

#include <memory>
#include <string>

class CAPO;
class CSipCall;
class CSipMessage;

// What a message decided about its call: succeeded, or failed with a code and a text. Reset for
// every message; the analyzer ends the call on it after the rule ran.
struct SipOutcome {
    bool succeeded = false;
    bool failed = false;
    int code = 0;
    std::string text;

    void Fail(int failureCode, const std::string& failureText) {
        failed = true;
        code = failureCode;
        text = failureText;
    }
};

// Everything a transaction rule works on: the message, the call or registration it belongs
// to, the flow it came on and its capture time.
struct SipRuleContext {
    CSipMessage& message;
    const std::shared_ptr<CSipCall>& call;
    const CAPO& flow;
    CClock_Time time;
    SipOutcome& outcome;
};

// Applies the rule of the message's method: REGISTER, INVITE, ACK and BYE have their own; every
// other method shares the default rule. Moves the call through its states, stamps its phase
// times, changes its timers outside replay, fills the descriptions and MAC addresses of its
// parties and follows a registration from REGISTER to refresh and end. IP thread only.
void ApplySipTransactionRules(SipRuleContext& context);

// 0 for every code up to 399 and for 401, 407, 486 and 487; 1 for any other code of 400 and
// above. A refused re-INVITE is a failure by this test.
int IsSipFailureResponse(int code);

// Starts the one-way audio and video timers of a call that has been answered, for each medium
// whose one-way check is on, after naming its one-way series after the call. A call without
// media starts none. The call's timer lock is held.
void StartOneWayMediaTimers(const std::shared_ptr<CSipCall>& call);
