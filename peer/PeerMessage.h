#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class CDictionary;
class CPeerObject;

// The SIP-shaped requests peers send each other: eleven fixed templates whose "{.KEY.}"
// placeholders are filled from the sending peer's dictionary.

enum class PeerMethod {
    Invite,
    Ack,
    Bye,
    Options,
    Register,
    Message,
    Subscribe,
    Notify,
    Update,
    Info,
    Comet
};
inline constexpr int kPeerMethods = 11;

const char* InviteTemplate();
const char* AckTemplate();
const char* ByeTemplate();
const char* OptionsTemplate();
const char* RegisterTemplate();
const char* MessageTemplate();
const char* SubscribeTemplate();
const char* NotifyTemplate();
const char* UpdateTemplate();
const char* InfoTemplate();
const char* CometTemplate();

const char* PeerTemplate(PeerMethod method);
// "INVITE", "ACK", ... "COMET".
const char* PeerMethodName(PeerMethod method);

// Why a message was not made.
enum class PeerMessageFault {
    None,
    // A header value holds a line break or a placeholder mark: sent, it would add header lines
    // or change what another peer reads.
    UnsafeValue,
    // A placeholder's key is in no dictionary: the message would carry a stand-in text.
    MissingKey,
    // A "{." without its ".}".
    Unterminated
};

// What refusals the process counted since start.
struct PeerMessageStatistics {
    std::atomic<int64_t> built{0};
    std::atomic<int64_t> unsafeValues{0};
    std::atomic<int64_t> missingKeys{0};
    std::atomic<int64_t> unterminated{0};
};
PeerMessageStatistics& PeerMessageCounters();

// The expansion of one template from one dictionary, checked first: every placeholder's key
// must be known, and no value that lands in the header (before the template's first empty
// line) may hold CR, LF, "{." or ".}". A refused message leaves `text` empty, is counted and
// names the key that refused it.
class CPeerMessage {
public:
    CPeerMessage(const std::string& templateText, const CDictionary& dictionary);

    bool IsValid() const { return m_fault == PeerMessageFault::None; }
    PeerMessageFault GetFault() const { return m_fault; }
    const std::string& GetRefusedKey() const { return m_refusedKey; }
    const std::string& GetText() const { return m_text; }
    // For MESSAGE, whose template ends with the empty line: its body goes after the checked
    // header as it stands.
    void AppendBody(const std::string& body) {
        if (IsValid())
            m_text += body;
    }

private:
    PeerMessageFault m_fault = PeerMessageFault::None;
    std::string m_refusedKey;
    std::string m_text;
};

// What the sender puts into its dictionary for one request to one target.
struct PeerRequest {
    PeerMethod method = PeerMethod::Options;
    bool tcp = false;
    std::string contentType;
    std::string body;
    std::string eventPackage; // SUBSCRIBE, NOTIFY
    std::string expires;      // SUBSCRIBE, REGISTER
    std::string subject;      // INFO, COMET
    // MESSAGE, COMET and an unregistration address the target at the command port.
    bool toCommandPort = false;
    // A MESSAGE names the target's command port in its request URI alone; its To line keeps
    // the target's own port.
    bool uriAtCommandPort = false;
};

// Sets the per-request keys of `request` in the sender's dictionary (a first request: CSeq 1, a
// fresh Call-ID, branch and From tag), then expands the method's template. The MESSAGE template
// ends with its empty line: the body is appended after the checked expansion.
CPeerMessage BuildPeerRequest(CPeerObject& sender, const CPeerObject& target,
                              const PeerRequest& request);
