// The dial-plan check of a call summary: a call whose source and destination numbers have
// lengths inside an enabled plan's bounds is kept from the subscribers.
#include "reports/CallSummary.h"

#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "h323/H323Call.h"

namespace {

// The two numbers a plan measures: Skinny station IDs, SIP URIs, H.323 E.164 numbers.
void CallNumbers(const CVoIPCall* call, std::string& src, std::string& dst) {
    if (const auto* skinny = dynamic_cast<const CSkinnyCall*>(call)) {
        src = skinny->sourceId;
        dst = skinny->destId;
    } else if (const auto* sip = dynamic_cast<const CSipCall*>(call)) {
        src = sip->GetFullSourceURI();
        dst = sip->GetDestURI();
    } else if (const auto* h323 = dynamic_cast<const CH323Call*>(call)) {
        src = h323->GetSourceE164();
        dst = h323->GetDestE164();
    }
}

bool Within(int length, int low, int high) {
    return low <= length && length <= high;
}

// False when the plan rejects the call.
bool PassesPlan(const CDialPlan& plan, const std::string& src, const std::string& dst) {
    const int nSrc = static_cast<int>(src.size());
    const int nDst = static_cast<int>(dst.size());
    const bool checkSrc = nSrc > 0 && plan.srcmin > 0 && plan.srcmax > 0;
    const bool checkDst = nDst > 0 && plan.dstmin > 0 && plan.dstmax > 0;
    if (checkSrc && checkDst) {
        if (Within(nSrc, plan.srcmin, plan.srcmax) && Within(nDst, plan.dstmin, plan.dstmax)) {
            LogDebug("@ CheckDialPlans: Source and destination check failure exiting (false). "
                     "src = '%s' nSrc = %d, SrcMin = %d, SrcMax = %d : src = '%s' nDst = %d, "
                     "DstMin = %d, DstMax = %d",
                     src.c_str(), nSrc, plan.srcmin, plan.srcmax, dst.c_str(), nDst, plan.dstmin,
                     plan.dstmax);
            return false;
        }
    } else if (checkSrc) {
        if (Within(nSrc, plan.srcmin, plan.srcmax)) {
            LogDebug("@ CheckDialPlans: Source check failure exiting (false). src = '%s' nSrc = "
                     "%d, SrcMin = %d, SrcMax = %d",
                     src.c_str(), nSrc, plan.srcmin, plan.srcmax);
            return false;
        }
    } else if (checkDst) {
        if (Within(nDst, plan.dstmin, plan.dstmax)) {
            LogDebug("@ CheckDialPlans: Destination check failure exiting (false). dst = '%s' "
                     "nDst = %d, DstMin = %d, DstMax = %d",
                     dst.c_str(), nDst, plan.dstmin, plan.dstmax);
            return false;
        }
    }
    return true;
}

} // namespace

bool CCallSummary::CheckDialPlans(const CVoIPCall* call, const std::vector<CDialPlan>& plans) {
    LogTrace("@ CheckDialPlans: entering.");
    const int callProtocol = call != nullptr ? call->GetProtocol() : PROTOCOL_NONE;
    for (const CDialPlan& plan : plans) {
        LogDebug("CheckDialPlans: name '%s', enabled is %s, srcmin = %d, srcmax = %d, dstmin = "
                 "%d, dstmax = %d, protocol = %d",
                 plan.name.c_str(), plan.enabled ? "true" : "false", plan.srcmin, plan.srcmax,
                 plan.dstmin, plan.dstmax, plan.protocol);
        if (!plan.enabled || (plan.protocol != -1 && plan.protocol != callProtocol))
            continue;
        std::string src;
        std::string dst;
        CallNumbers(call, src, dst);
        LogDebug("CheckDialPlans: src = '%s', dst = '%s'", src.c_str(), dst.c_str());
        if (!PassesPlan(plan, src, dst))
            return false;
    }
    LogTrace("@ CheckDialPlans: exiting (true).");
    return true;
}

std::string CCallSummary::CheckDialPlansText(const CVoIPCall* call,
                                             const std::vector<CDialPlan>& plans) {
    (*this)[dialPlanText].clear();
    CheckDialPlans(call, plans);
    return (*this)[dialPlanText];
}
