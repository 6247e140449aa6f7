#pragma once

#include "ui/model/DetailList.h"
#include "ui/model/DetailPanelSets.h"

#include <cstdint>
#include <string>

class CVoIPCall;

// The segments of a call set's fill that summarise the call as a whole: the signalling list
// of "Call Summary" and the call metrics and protocol counts of "Call Metrics". Each writes
// only its own list, by row position, and never adds or removes a row.

// A call's duration "%H:%M:%S" in total hours: a call of 25 hours shows 25:00:00, not the
// hour of its second day.
std::string FormatCallDuration(int64_t seconds);

// The value column of the signalling list, and the captions of its identity and proxy rows in
// the words of the call's protocol (they stay until a call of another protocol is shown).
void FillSignaling(CDetailList& list, CallDetailSet set, CVoIPCall& call);
// Packets and bytes of each protocol of the call; counts a call does not keep show 0.
void FillProtocolCounts(CDetailList& list, CVoIPCall& call);
// The call's signalling intervals; one not measured yet is empty.
void FillCallMetrics(CDetailList& list, CVoIPCall& call);
// On selection: the captions of rows 1 to 3 of the call metrics by the call's protocol (H.323
// admits where SIP and Skinny ring).
void RelabelCallMetrics(CDetailList& list, CallDetailSet set, const CVoIPCall& call);
