#include "h323/H323Detectors.h"

#include "capture/APO.h"
#include "capture/Detectors.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Statistics.h"
#include "h323/Asn1Setup.h"
#include "h323/H225Analyzer.h"
#include "h323/H245Analyzer.h"
#include "h323/H323Call.h"
#include "h323/H323LetGoCalls.h"
#include "h323/H323Statistics.h"
#include "h323/RasAnalyzer.h"
#include "h323/RasDetector.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"

#include <mutex>

namespace {

// PDU numbers of the generated module tables.
constexpr int kH323UserInformationPdu = 8;
constexpr int kMultimediaSystemControlMessagePdu = 1;

// No message reaches a detector longer than an IPv4 datagram can carry. A longer length is a
// caller's mistake, not traffic: the decoder would size its bit count and memory budget by it.
constexpr size_t kLongestMessage = 65535;

bool IsDecodable(const unsigned char* bytes, size_t length) {
    return bytes != nullptr && length > 0 && length <= kLongestMessage;
}

} // namespace

// The decode worlds belong to the IP thread, the only one that runs detectors; the decoded
// value goes back to its world before the answer is returned.
bool IsH323UserInformation(const unsigned char* bytes, size_t length) {
    if (!IsDecodable(bytes, length))
        return false;
    asn1::Decoded decoded;
    return H225DecodeWorld.Decode(kH323UserInformationPdu, bytes, length, decoded) == 0;
}

bool IsMultimediaSystemControlMessage(const unsigned char* bytes, size_t length, int& choice) {
    if (!IsDecodable(bytes, length))
        return false;
    asn1::Decoded decoded;
    if (H245DecodeWorld.Decode(kMultimediaSystemControlMessagePdu, bytes, length, decoded) != 0)
        return false;
    choice = static_cast<int>(decoded.Root().Alternative());
    return true;
}

int InstallH323Detectors() {
    if (int result = InitASN1Decoders())
        return result;
    SetRASDetector(&IsRasFlow);
    SetH225Decoder(&IsH323UserInformation);
    SetH245Decoder(&IsMultimediaSystemControlMessage);
    SetUDPAnalyzer(FLOW_RAS, &RASAnalyzer);
    SetTPKTAnalyzer(FLOW_H225, &H225Analyzer);
    SetTPKTAnalyzer(FLOW_H245, &H245Analyzer);
    static std::once_flag once;
    // A new trace starts from nothing: its figures, and no call let go before it.
    std::call_once(once, [] {
        AddStatisticsResetHook([] {
            H323Statistics().Reset();
            // The call counters of the statistics panel start over with the new trace too.
            for (std::atomic<uint64_t>* counter :
                 {&g_H323CallsStarted, &g_H323CallsSucceeded, &g_H323CallsFailed})
                counter->store(0, std::memory_order_relaxed);
            H323EndedCalls().Clear();
            H323RefusedCalls().Clear();
        });
    });
    return 0;
}
