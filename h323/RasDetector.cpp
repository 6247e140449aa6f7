#include "h323/RasDetector.h"

#include "asn1gen/H225.h"
#include "capture/APO.h"
#include "core/Configuration.h"
#include "h323/Asn1Setup.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"

#include <cstdint>
#include <cstring>

namespace h225 = asn1::h225;

namespace {

constexpr int kRasMessagePdu = 10;
constexpr int kKeepAlivePort = 5190;
// A flow with more RAS datagrams in a row than this is RAS without a look at the next one.
constexpr int64_t kRasRunTrusted = 2;

bool IsKeepAlive(const CAPO& flow, const uint8_t* data, size_t length) {
    if (flow.GetSourcePort() != kKeepAlivePort && flow.GetDestPort() != kKeepAlivePort)
        return false;
    return length == 4 && (std::memcmp(data, "PING", 4) == 0 || std::memcmp(data, "PONG", 4) == 0);
}

// The protocolIdentifier of the message kinds that carry one and count only with it.
const asn1::Value& ProtocolIdentifierOf(const asn1::Value& ras) {
    const asn1::Value& body = ras.Chosen();
    switch (ras.Alternative()) {
    case 1:
        return body.Get(h225::GatekeeperRequest::protocolIdentifier);
    case 2:
        return body.Get(h225::GatekeeperConfirm::protocolIdentifier);
    case 3:
        return body.Get(h225::GatekeeperReject::protocolIdentifier);
    case 4:
        return body.Get(h225::RegistrationRequest::protocolIdentifier);
    case 5:
        return body.Get(h225::RegistrationConfirm::protocolIdentifier);
    case 6:
        return body.Get(h225::RegistrationReject::protocolIdentifier);
    case 27:
        return body.Get(h225::ResourcesAvailableIndicate::protocolIdentifier);
    case 28:
        return body.Get(h225::ResourcesAvailableConfirm::protocolIdentifier);
    default:
        return asn1::Value::Absent();
    }
}

bool IsRasMessage(const uint8_t* data, size_t length) {
    asn1::Decoded decoded;
    // Most datagrams asked about are no RAS at all (the first of every new flow that is neither
    // RTP nor SIP): why one does not decode is never shown.
    if (RasDecodeWorld.DecodeQuietly(kRasMessagePdu, data, length, decoded) != 0)
        return false;
    if (RasDecodeWorld.BytesRead() != length || decoded.Pdu() != kRasMessagePdu)
        return false;
    const asn1::Value& ras = decoded.Root();
    switch (ras.Alternative()) {
    case 1: // gatekeeperRequest, Confirm, Reject
    case 2:
    case 3:
    case 4: // registrationRequest, Confirm, Reject
    case 5:
    case 6:
    case 27: // resourcesAvailableIndicate, Confirm
    case 28:
        return IsH225ProtocolIdentifier(ProtocolIdentifierOf(ras), RasDecodeWorld) == 1;
    case 7: // unregistration, admission, bandwidthRequest
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16: // disengage, location, info
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 26: // requestInProgress, infoRequestAck, infoRequestNak
    case 29:
    case 30:
        return true;
    default: // bandwidthConfirm, bandwidthReject, nonStandardMessage, unknownMessageResponse, later
        return false;
    }
}

} // namespace

int IsRasFlow(CAPO* flow, const unsigned char* payload, int length) {
    if (!flow || !payload || length <= 0 || !Configuration.AnalyzeH323())
        return 0;
    const int lowPortLimit = Configuration.GetLowPortLimit();
    if (flow->GetSourcePort() < lowPortLimit || flow->GetDestPort() < lowPortLimit)
        return 0;
    if (flow->GetType() == FLOW_RAS && flow->runs.ras > kRasRunTrusted)
        return 1;
    const auto size = static_cast<size_t>(length);
    if (IsKeepAlive(*flow, payload, size))
        return 0;
    if (!IsRasMessage(payload, size)) {
        flow->runs.ras = 0;
        return 0;
    }
    flow->SetType(FLOW_RAS);
    DetectionRuns::Extend(flow->runs.ras);
    return 1;
}
