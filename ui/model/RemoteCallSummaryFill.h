#pragma once

#include "ui/model/DetailList.h"

class CCallSummary;

// The remote-probe summary pages (2801 "Call Summary", 2802 "Error Summary", 2803 "Watch
// Summary"): a call that another probe reported, as its call summary record holds it, in the
// signalling (5561), audio (5562) and video (5563) lists. The record's texts are shown as they
// stand; only the scores get their grades and the type of service its name.

// Null: every value of the three lists is emptied.
void FillRemoteCallSummary(CDetailList& signaling, CDetailList& audio, CDetailList& video,
                           const CCallSummary* summary);
