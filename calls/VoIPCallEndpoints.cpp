// How a call hands itself to its signalling endpoints at its end.

#include "calls/Endpoint.h"
#include "calls/VoIPCall.h"

void CVoIPCall::FinishEndpoints(bool succeeded, bool fillAddress) {
    auto finish = [&](std::shared_ptr<CEndpoint>& endpoint, const std::string& address) {
        if (!endpoint)
            return;
        if (fillAddress && endpoint->GetAddress().empty())
            endpoint->SetAddress(address);
        succeeded ? endpoint->CallSucceeded(this) : endpoint->CallFailed(this);
        endpoint.reset();
    };
    finish(m_sourceEndpoint, GetSourceAddress());
    finish(m_destEndpoint, GetDestAddress());
}
