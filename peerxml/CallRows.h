#pragma once

#include <memory>

class CCallSummaryElement;
class CVoIPCall;

// The database rows of a finished call of this probe, as the element tree that stores them:
// the call, its signalling details, each audio and video stream that carried packets with its
// details, and each RTCP flow that saw reports with its report summary. Built on the thread
// that ends the call, from the call as it stands then; stored later by the database thread.
std::unique_ptr<CCallSummaryElement> BuildCallRows(CVoIPCall& call);

// A call's rows for the database thread. False (nothing queued) while a capture file is being
// replayed: replayed calls are not stored.
bool QueueCallRows(CVoIPCall& call);
