#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

class CQueued_Object;
class CSipMessage;

// SIP datagrams parsed before the IP thread takes their frames (capture/FrameLookAhead.h). The
// parse is most of what a call set-up costs the IP thread, and its result depends on nothing but
// the message text: the thread that hands frames to the IP queue parses the payload of each
// whole UDP datagram that starts like a SIP message, and the frame carries the message on. The
// analyzer takes it when it reads exactly that text, and parses as before in every other case
// (TCP, a payload it reads otherwise, a frame that came without one).
//
// What a parse logs belongs to the IP thread: a parse that would log anything is thrown away
// and done again there. The report of a broken message (CSipMessageParser::Report) and every
// count stay with the analyzer as well, so the log and the figures do not change.

// Whether the first line of `text` names a SIP version: a request line ends with it, a status
// line starts with it.
bool FirstLineNamesSipVersion(std::string_view text);

// The most parsed messages that wait in queued frames at once. A parsed message takes ten times
// the bytes of its text (some 5 KB), and the queues may hold 20,000 frames: past the limit frames
// go on without one and the IP thread parses them itself. A replay's queue holds some 4,000
// frames, and on short calls set up by the thousand two frames in five are SIP messages: 2,048
// cover them (with 512 the IP thread parsed two messages in three itself there, a tenth of its
// time), for some 10 MB at most, which only signalling at that rate fills (12 MB more at the
// peak of 4,600 short calls at once; none on a thousand calls that talk).
inline constexpr size_t kMostSipMessagesAhead = 2048;

// The look-ahead's first test, on a frame's bytes before a loader builds the frame: false for a
// frame of untagged Ethernet II and a 20-byte IPv4 header that carries no UDP, or whose UDP
// payload begins with a byte that begins no start line (RTP, RTCP); true for every other frame.
bool MayBeSipFrame(std::span<const uint8_t> frame);
// The look-ahead function: attaches the message of the frame's SIP datagram, if any.
void LookAheadSipFrame(CQueued_Object& frame);
// Registers LookAheadSipFrame with the capture library.
void InstallSipLookAhead();

// The message parsed ahead for the frame the IP thread analyses now, when it was made of
// exactly `text` (the frame gives it up); null otherwise.
std::unique_ptr<CSipMessage> TakeSipMessageAhead(std::string_view text);
// The text (up to its first NUL byte) of `payload`, when the frame the IP thread analyses now
// holds a message parsed ahead from exactly those bytes of it: the look-ahead looked for the NUL
// already. Nothing otherwise.
std::optional<std::string_view> SipTextAhead(const uint8_t* payload, size_t size);

// The parsed messages that wait in frames now.
size_t SipMessagesAhead();

// A message goes back to the thread that parsed it to be freed: the IP thread would otherwise
// walk its lines once more, long after they left the cache, and hand its many small blocks back
// to the other thread's part of the heap. The look-ahead frees what was given back as it goes;
// should it stop (the input ended, it was turned off), the IP thread frees the pile itself once
// it holds kMostGivenBack. The pile holds twice what the look-ahead may keep waiting: a replay
// reads ahead until its queue is full and the look-ahead then rests while the IP thread works
// through the queue, giving back every message that waited in it (up to kMostSipMessagesAhead)
// and those it parsed itself; with a pile of 256 the IP thread freed one message in eight on
// many short calls. Any thread may give back or free.
inline constexpr size_t kMostGivenBack = 2 * kMostSipMessagesAhead;
void GiveBackSipMessage(std::unique_ptr<CSipMessage> message);
// Frees every message given back (a new session starts without them; the tests).
void FreeGivenBackSipMessages();
size_t SipMessagesGivenBack();
