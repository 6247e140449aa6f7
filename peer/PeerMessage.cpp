#include "peer/PeerMessage.h"

#include "core/Configuration.h"
#include "core/Dictionary.h"
#include "core/SmartMsg.h"
#include "peer/PeerIdentifiers.h"
#include "peer/PeerObject.h"
#include "platform/StrFormat.h"

#include <array>

namespace {

#define PEER_HEAD(METHOD)                                                                          \
    METHOD                                                                                         \
    " sip:{.SIP-URI.};transport={.TRANSPORT-PROTOCOL.} SIP/{.SIP-VERSION.}\r\n"                    \
    "Via: SIP/{.SIP-VERSION.}/{.TRANSPORT-PROTOCOL.} {.VIA-ADDR.};branch={.BRANCH-PARAM.}\r\n"     \
    "Max-Forwards: 70\r\n"                                                                         \
    "From: {.LOCAL-DISPLAY-NAME.} "                                                                \
    "<sip:{.LOCAL-ID.}@{.LOCAL-ADDR.}:{.LOCAL-PORT.}>;tag={.LOCAL-TAG.}\r\n"                       \
    "To: {.REMOTE-DISPLAY-NAME.} <sip:{.REMOTE-ID.}@{.REMOTE-ADDR.}:{.REMOTE-PORT.}>\r\n"          \
    "User-Agent: {.APP-NAME.}/{.APP-VERSION.}\r\n"                                                 \
    "Call-ID: {.CALL-ID.}\r\n"                                                                     \
    "CSeq: {.LOCAL-CSEQ.} " METHOD "\r\n"                                                          \
    "Contact: {.LOCAL-DISPLAY-NAME.} "                                                             \
    "<sip:{.LOCAL-ID.}@{.LOCAL-ADDR.}:{.LOCAL-PORT.};transport={.TRANSPORT-PROTOCOL.}>\r\n"

#define PEER_TYPED_TAIL                                                                            \
    "Content-Type: {.CONTENT-TYPE.}\r\n"                                                           \
    "Content-Length: {.CONTENT-LENGTH.}\r\n\r\n{.PAYLOAD.}"

#define PEER_INFO_TYPE "Content-Type: Application/PeerML/Peer/Info\r\n"
#define PEER_SESSION "Content-Disposition: session\r\n"
#define PEER_LENGTH_AND_BODY "Content-Length: {.CONTENT-LENGTH.}\r\n\r\n{.PAYLOAD.}"

constexpr const char* kInvite = PEER_HEAD("INVITE") PEER_TYPED_TAIL;
constexpr const char* kAck = PEER_HEAD("ACK") PEER_TYPED_TAIL;
constexpr const char* kBye = PEER_HEAD("BYE") PEER_TYPED_TAIL;
constexpr const char* kOptions =
    PEER_HEAD("OPTIONS") PEER_INFO_TYPE PEER_SESSION PEER_LENGTH_AND_BODY;
constexpr const char* kRegister =
    PEER_HEAD("REGISTER") "Expires: {.EXPIRES.}\r\n"
                          "Organization: {.REPORTED-BY.}\r\n" PEER_INFO_TYPE PEER_SESSION
                              PEER_LENGTH_AND_BODY;
constexpr const char* kMessage = PEER_HEAD("MESSAGE") "Content-Type: Text\r\n"
                                                      "Content-Length: {.CONTENT-LENGTH.}\r\n\r\n";
constexpr const char* kSubscribe =
    PEER_HEAD("SUBSCRIBE") "Event: {.EVENT-PACKAGE.}\r\n"
                           "Expires: {.EXPIRES.}\r\n"
                           "Content-Type: {.CONTENT-TYPE.}\r\n" PEER_SESSION PEER_LENGTH_AND_BODY;
constexpr const char* kNotify =
    PEER_HEAD("NOTIFY") "Event: {.EVENT-PACKAGE.}\r\n"
                        "Content-Type: {.CONTENT-TYPE.}\r\n" PEER_SESSION PEER_LENGTH_AND_BODY;
constexpr const char* kUpdate =
    PEER_HEAD("UPDATE") "Content-Type: {.CONTENT-TYPE.}\r\n" PEER_SESSION PEER_LENGTH_AND_BODY;
constexpr const char* kInfo =
    PEER_HEAD("INFO") "Subject: {.SUBJECT.}\r\n" PEER_INFO_TYPE PEER_SESSION PEER_LENGTH_AND_BODY;
constexpr const char* kComet =
    PEER_HEAD("COMET") PEER_INFO_TYPE PEER_SESSION "Subject: {.SUBJECT.}\r\n" PEER_LENGTH_AND_BODY;

struct MethodRow {
    const char* name;
    const char* text;
};

constexpr std::array<MethodRow, kPeerMethods> kMethods = {{
    {"INVITE", kInvite},
    {"ACK", kAck},
    {"BYE", kBye},
    {"OPTIONS", kOptions},
    {"REGISTER", kRegister},
    {"MESSAGE", kMessage},
    {"SUBSCRIBE", kSubscribe},
    {"NOTIFY", kNotify},
    {"UPDATE", kUpdate},
    {"INFO", kInfo},
    {"COMET", kComet},
}};

const MethodRow& Row(PeerMethod method) {
    return kMethods[static_cast<size_t>(method)];
}

bool IsUnsafeHeaderValue(const std::string& value) {
    return value.find_first_of("\r\n") != std::string::npos ||
           value.find("{.") != std::string::npos || value.find(".}") != std::string::npos;
}

} // namespace

const char* InviteTemplate() {
    return kInvite;
}
const char* AckTemplate() {
    return kAck;
}
const char* ByeTemplate() {
    return kBye;
}
const char* OptionsTemplate() {
    return kOptions;
}
const char* RegisterTemplate() {
    return kRegister;
}
const char* MessageTemplate() {
    return kMessage;
}
const char* SubscribeTemplate() {
    return kSubscribe;
}
const char* NotifyTemplate() {
    return kNotify;
}
const char* UpdateTemplate() {
    return kUpdate;
}
const char* InfoTemplate() {
    return kInfo;
}
const char* CometTemplate() {
    return kComet;
}

const char* PeerTemplate(PeerMethod method) {
    return Row(method).text;
}

const char* PeerMethodName(PeerMethod method) {
    return Row(method).name;
}

PeerMessageStatistics& PeerMessageCounters() {
    static PeerMessageStatistics counters;
    return counters;
}

CPeerMessage::CPeerMessage(const std::string& templateText, const CDictionary& dictionary) {
    PeerMessageStatistics& counters = PeerMessageCounters();
    const size_t headerEnd = templateText.find("\r\n\r\n");
    // Every placeholder is checked the way the expansion will read it.
    for (size_t open = templateText.find("{."); open != std::string::npos;
         open = templateText.find("{.", open + 2)) {
        size_t keyStart = open + 2;
        while (keyStart < templateText.size() &&
               (templateText[keyStart] == ' ' || templateText[keyStart] == '\t'))
            ++keyStart;
        const size_t close = templateText.find(".}", keyStart);
        if (close == std::string::npos) {
            m_fault = PeerMessageFault::Unterminated;
            counters.unterminated.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const std::string key = templateText.substr(keyStart, close - keyStart);
        std::string value;
        if (!dictionary.Lookup(key, value)) {
            m_fault = PeerMessageFault::MissingKey;
            m_refusedKey = key;
            counters.missingKeys.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (open < headerEnd && IsUnsafeHeaderValue(value)) {
            m_fault = PeerMessageFault::UnsafeValue;
            m_refusedKey = key;
            counters.unsafeValues.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        open = close;
    }
    CDictionary copy = dictionary;
    CSmartMsg message;
    message.Add(&copy);
    message.SetTemplate(templateText);
    m_text = message.GetText();
    counters.built.fetch_add(1, std::memory_order_relaxed);
}

CPeerMessage BuildPeerRequest(CPeerObject& sender, const CPeerObject& target,
                              const PeerRequest& request) {
    CDictionary& keys = sender.GetDictionary();
    const int commandPort = Configuration.GetCommandPort();
    const int targetPort = request.toCommandPort ? commandPort : target.GetPort();
    keys.SetAt("REMOTE-DISPLAY-NAME", target.GetDisplayName());
    keys.SetAt("REMOTE-ID", target.GetId());
    keys.SetAt("REMOTE-ADDR", target.GetAddress());
    keys.SetAt("REMOTE-PORT", StrFormat("%d", targetPort));
    const int uriPort = request.uriAtCommandPort ? commandPort : targetPort;
    keys.SetAt("SIP-URI",
               StrFormat("%s@%s:%d", target.GetId().c_str(), target.GetAddress().c_str(), uriPort));
    keys.SetAt("VIA-ADDR", StrFormat("%s:%d", sender.GetAddress().c_str(), sender.GetPort()));
    keys.SetAt("BRANCH-PARAM", MakeBranchParam(sender));
    keys.SetAt("LOCAL-TAG", MakeLocalTag());
    keys.SetAt("LOCAL-CSEQ", "1");
    keys.SetAt("CALL-ID", MakeCallId(target.GetId()));
    keys.SetAt("TRANSPORT-PROTOCOL", request.tcp ? "TCP" : "UDP");
    keys.SetAt("CONTENT-LENGTH", StrFormat("%d", static_cast<int>(request.body.size())));
    if (request.method != PeerMethod::Message)
        keys.SetAt("PAYLOAD", request.body);
    if (!request.contentType.empty())
        keys.SetAt("CONTENT-TYPE", request.contentType);
    if (!request.eventPackage.empty())
        keys.SetAt("EVENT-PACKAGE", request.eventPackage);
    if (!request.expires.empty())
        keys.SetAt("EXPIRES", request.expires);
    if (!request.subject.empty())
        keys.SetAt("SUBJECT", request.subject);
    CPeerMessage message(PeerTemplate(request.method), keys);
    if (request.method == PeerMethod::Message)
        message.AppendBody(request.body);
    return message;
}
