#pragma once

#include "core/Clock_Time.h"

#include <cstdint>
#include <memory>
#include <optional>

class CAPO;
class CRTP_Media_Channel;

// What an RTP flow remembers of its rogue stream: whether the flow is rogue and the stream it
// feeds. The stream is held weakly and used only while the rogue list still holds it, so a
// flow never feeds a stream that was taken off the list.
struct RogueFlowMark {
    bool rogue = false;
    std::weak_ptr<CRTP_Media_Channel> stream;
    // The RTP address list's entry count when the flow last looked for a call: a rogue flow
    // looks again only when calls announced new media since.
    uint64_t callsLookedUpAt = 0;

    void Clear() {
        rogue = false;
        stream.reset();
    }
};

// A datagram's claim on a rogue stream: the stream (found or new) and, while the claim lives,
// the rogue list's lock, so that the timers and the view never see a half-measured packet.
// An empty claim holds nothing: the datagram was refused.
class CRogueClaim {
public:
    CRogueClaim() = default;
    ~CRogueClaim();
    CRogueClaim(CRogueClaim&& other) noexcept;
    CRogueClaim& operator=(CRogueClaim&& other) noexcept;
    CRogueClaim(const CRogueClaim&) = delete;

    explicit operator bool() const { return m_stream != nullptr; }
    CRTP_Media_Channel& Stream() const { return *m_stream; }
    const std::shared_ptr<CRTP_Media_Channel>& SharedStream() const { return m_stream; }
    // The stream was made for this datagram and is not listed yet.
    bool IsNew() const { return m_new; }

    // The analyzer took the datagram: a new stream joins the rogue list (the view hears of
    // it) and its inactivity check starts.
    void Accept();

private:
    friend CRogueClaim ClaimRogueStream(const CAPO& flow, RogueFlowMark& mark, uint8_t payloadType,
                                        int64_t payloadSize, uint32_t ssrc,
                                        const CClock_Time& time);
    CRogueClaim(std::shared_ptr<CRTP_Media_Channel> stream, bool isNew, const CClock_Time& time);

    std::shared_ptr<CRTP_Media_Channel> m_stream;
    bool m_new = false;
    bool m_locked = false;
    CClock_Time m_time;
    // A new stream of an SSRC beside another listed under its addresses: listed under the key
    // with its SSRC (CRTP_Media_Channel_List::AddForSsrc).
    std::optional<uint32_t> m_ssrc;
};

// The rogue path of the RTP analyzer, for a datagram that no call claims: the flow's rogue
// stream, a listed one for the same addresses and SSRC, or a new one when the options, the
// ports, the payload type and the room in the list allow. A listed stream of another SSRC is
// never continued: each SSRC of the addresses has its own, and one silent for kSsrcSilenceUs
// while another speaks is closed. Refusals are counted and (where they say something) logged; an
// empty claim is a refusal.
CRogueClaim ClaimRogueStream(const CAPO& flow, RogueFlowMark& mark, uint8_t payloadType,
                             int64_t payloadSize, uint32_t ssrc, const CClock_Time& time);

// A call now announces the addresses of a listed rogue stream: the stream stops and leaves
// the list. 1 when there was one.
int RetireRogueStreamOfCall(const CAPO& flow);

// The inactivity check of one rogue stream, every 10 seconds: a stream that received no
// packet since the last check stops and leaves the list.
void RogueStreamTimerEvent(const std::weak_ptr<CRTP_Media_Channel>& stream);

// Streams without a timer are checked by capture time instead: the IP thread calls this with
// each RTP datagram's time. A replay's streams are checked only while the list is full.
void AgeRogueStreams(const CClock_Time& now);

// The list is looked at once a second of capture time; the other datagrams of that second pay
// only this inline comparison, not a call. Only the IP thread reads or writes the time.
namespace rogue_ageing {
inline constexpr int64_t kStepUs = 1'000'000;
extern int64_t g_nextLook;
inline bool IsDue(const CClock_Time& now) {
    const int64_t time = now.GetTime();
    return !(time < g_nextLook && g_nextLook - time <= kStepUs);
}
} // namespace rogue_ageing

// Takes a stopped rogue stream off the list for good: its timer is cancelled (never waited
// for, so the timer's own callback may call this), its report row written, and the view told
// to drop it (UM_REMOVE_ROGUE_CHANNEL). The list's entry goes whether or not a view listens.
void RemoveRogueStream(const std::shared_ptr<CRTP_Media_Channel>& stream);
