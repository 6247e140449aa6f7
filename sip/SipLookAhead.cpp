#include "sip/SipLookAhead.h"

#include "capture/FrameLookAhead.h"
#include "capture/IPLayer.h"
#include "core/Log.h"
#include "core/Queued_Object.h"
#include "platform/SpinLock.h"
#include "sip/SipAnalyzer.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "sip/SipText.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <span>
#include <typeinfo>
#include <vector>

namespace {

std::atomic<size_t> g_waiting{0};

// The messages the IP thread is done with, until the look-ahead frees them a few at a time.
constexpr size_t kFreeTogether = 16;
SpinLock g_givenBackLock;
std::vector<std::unique_ptr<CSipMessage>> g_givenBack; // guarded by g_givenBackLock
std::atomic<size_t> g_givenBackCount{0};

// A frame's parsed message, counted while it waits, with where in the frame its text lay: the
// frame's bytes never change, so the same place is the same text.
class CSipMessageAhead final : public CQueuedAttachment {
public:
    CSipMessageAhead(std::unique_ptr<CSipMessage> message, std::span<const uint8_t> payload,
                     std::string_view text)
        : m_message(std::move(message)), m_payload(payload), m_text(text) {
        g_waiting.fetch_add(1, std::memory_order_relaxed);
    }
    ~CSipMessageAhead() override { g_waiting.fetch_sub(1, std::memory_order_relaxed); }
    CSipMessageAhead(const CSipMessageAhead&) = delete;
    CSipMessageAhead& operator=(const CSipMessageAhead&) = delete;

    const CSipMessage& Message() const { return *m_message; }
    std::unique_ptr<CSipMessage> TakeMessage() { return std::move(m_message); }
    bool IsPayload(const uint8_t* data, size_t size) const {
        return data == m_payload.data() && size == m_payload.size();
    }
    std::string_view Text() const { return m_text; }

private:
    std::unique_ptr<CSipMessage> m_message;
    std::span<const uint8_t> m_payload;
    std::string_view m_text;
};

// The analysed frame's waiting message, if it has one.
CSipMessageAhead* AnalyzedFrameMessage() {
    CQueued_Object* frame = AnalyzedFrame();
    if (frame == nullptr || frame->GetAttachment() == nullptr)
        return nullptr;
    // The class is final: its exact type says what a search through the hierarchy would.
    CQueuedAttachment* attachment = frame->GetAttachment();
    if (typeid(*attachment) != typeid(CSipMessageAhead))
        return nullptr;
    return static_cast<CSipMessageAhead*>(attachment);
}

std::string_view FirstLine(std::string_view text) {
    text = siptext::TrimLeft(text);
    return siptext::TrimRight(text.substr(0, siptext::FindLineBreak(text)));
}

bool IsLetter(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Whether the first byte after any white space is a letter, as in every start line: the
// datagrams of the media (RTP, RTCP: a version byte of 0x80 and up) fail at their first byte,
// before their payload is searched for a NUL or a line break.
bool StartsWithALetter(std::span<const uint8_t> payload) {
    for (const uint8_t byte : payload) {
        if (siptext::IsWhiteSpace(static_cast<char>(byte)))
            continue;
        return IsLetter(byte);
    }
    return false;
}

} // namespace

bool MayBeSipFrame(std::span<const uint8_t> frame) {
    // Untagged Ethernet II with an IPv4 header of 20 bytes: the transport's protocol at byte 23,
    // a UDP datagram's payload from byte 42 on. Any other frame is left to the look-ahead.
    constexpr size_t kProtocol = 23;
    constexpr size_t kUdpPayload = 42;
    if (frame.size() <= kProtocol || frame[12] != 0x08 || frame[13] != 0x00 || frame[14] != 0x45)
        return true;
    if (frame[kProtocol] != 17)
        return false; // the look-ahead parses UDP only
    if (frame.size() <= kUdpPayload)
        return true;
    const uint8_t first = frame[kUdpPayload];
    return IsLetter(first) || siptext::IsWhiteSpace(static_cast<char>(first));
}

bool FirstLineNamesSipVersion(std::string_view text) {
    static constexpr std::string_view kSip = "sip/";
    const auto isVersion = [](std::string_view token) {
        return token.size() > kSip.size() && siptext::EqualsNoCase(token.substr(0, 4), kSip);
    };
    // The blanks are looked for by hand: find_first_of and find_last_of search their set once
    // for every character they pass.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const std::string_view line = FirstLine(text);
    size_t firstEnd = 0;
    while (firstEnd < line.size() && !isBlank(line[firstEnd]))
        ++firstEnd;
    size_t lastStart = line.size();
    while (lastStart > 0 && !isBlank(line[lastStart - 1]))
        --lastStart;
    return isVersion(line.substr(0, firstEnd)) || isVersion(line.substr(lastStart));
}

void LookAheadSipFrame(CQueued_Object& frame) {
    if (g_givenBackCount.load(std::memory_order_relaxed) >= kFreeTogether)
        FreeGivenBackSipMessages();
    if (g_waiting.load(std::memory_order_relaxed) >= kMostSipMessagesAhead)
        return;
    const std::span<const uint8_t> payload = FindUdpPayload(frame);
    if (payload.size() > static_cast<size_t>(kMaxSipMessageLength) || !StartsWithALetter(payload))
        return;
    // The analyzer's text: up to the first NUL byte that is not in a header line.
    const std::string_view text = siptext::SipPayloadText(
        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    if (text.empty() || !FirstLineNamesSipVersion(text))
        return;
    std::unique_ptr<CSipMessage> message;
    {
        const LogHold hold;
        message = CSipMessageParser::Parse(text, CSipMessageParser::kDefaultLevel);
        if (hold.Held())
            return;
    }
    if (message)
        frame.SetAttachment(std::make_unique<CSipMessageAhead>(std::move(message), payload, text));
}

void InstallSipLookAhead() {
    SetFrameLookAhead(&LookAheadSipFrame, &MayBeSipFrame);
}

std::optional<std::string_view> SipTextAhead(const uint8_t* payload, size_t size) {
    const CSipMessageAhead* ahead = AnalyzedFrameMessage();
    if (ahead == nullptr || !ahead->IsPayload(payload, size))
        return std::nullopt;
    return ahead->Text();
}

std::unique_ptr<CSipMessage> TakeSipMessageAhead(std::string_view text) {
    CSipMessageAhead* ahead = AnalyzedFrameMessage();
    if (ahead == nullptr)
        return nullptr;
    // The same text makes the same message: the bytes decide, wherever they are. The text the
    // message was made of is itself (nothing to compare) or is compared byte for byte.
    const std::string_view made = ahead->Text();
    const bool same = (text.data() == made.data() && text.size() == made.size()) ||
                      ahead->Message().GetGivenText() == text;
    if (!same)
        return nullptr;
    std::unique_ptr<CSipMessage> message = ahead->TakeMessage();
    AnalyzedFrame()->SetAttachment(nullptr);
    return message;
}

size_t SipMessagesAhead() {
    return g_waiting.load(std::memory_order_relaxed);
}

void GiveBackSipMessage(std::unique_ptr<CSipMessage> message) {
    if (!message)
        return;
    std::vector<std::unique_ptr<CSipMessage>> overflow;
    {
        std::lock_guard lock(g_givenBackLock);
        g_givenBack.push_back(std::move(message));
        if (g_givenBack.size() >= kMostGivenBack)
            overflow.swap(g_givenBack);
        g_givenBackCount.store(g_givenBack.size(), std::memory_order_relaxed);
    }
}

// Frees the pile, outside the lock: the giver does not wait for the frees.
void FreeGivenBackSipMessages() {
    std::vector<std::unique_ptr<CSipMessage>> taken;
    std::lock_guard lock(g_givenBackLock);
    taken.swap(g_givenBack);
    g_givenBackCount.store(0, std::memory_order_relaxed);
}

size_t SipMessagesGivenBack() {
    return g_givenBackCount.load(std::memory_order_relaxed);
}
