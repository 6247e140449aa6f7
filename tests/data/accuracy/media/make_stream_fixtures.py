#!/usr/bin/env python3
"""Writes the generated RTP stream fixtures of this folder, each with its ground truth.

interleaved_ssrc.pcap: one SIP call (127.0.0.1:5062 -> 127.0.0.1:5060, media 127.0.0.1:7000
  and 127.0.0.1:6000, PCMU and telephone-event 101), then rogue streams:
  7000 -> 6000   SSRC 0x0A0A0001, 60 G.711 u-law packets every 20 ms; SSRC 0x0A0A0002,
                 24 RFC 2833 events (two key presses) sent after every one to three of them.
  6000 -> 7000   SSRC 0x0B0B0001, 12 RFC 2833 events only (a stream of events).
  127.0.1.1:20000 -> 127.0.1.2:30000   two G.711 A-law SSRCs (0x0C0C0001, 40 packets, and
                 0x0C0C0002, 30 packets) taking turns every one to three packets (a mixer's
                 two sources on one flow).
  127.0.1.3:20002 -> 127.0.1.2:30002   SSRC 0x0D0D0001, 10 packets, then SSRC 0x0D0D0002,
                 20 packets: a new SSRC that takes over for good.
timestamp_jumps.pcap: rogue G.711 u-law streams of 100 packets every 20 ms, arrival within
  +-0.4 ms:
  127.0.2.1:20000 -> 127.0.2.2:30000  SSRC 0x1E000001, the timestamp steps back 5 s at packet 50
                                      (the sender restarted its clock, not its SSRC).
  127.0.2.3:20002 -> 127.0.2.2:30002  SSRC 0x1E000002, the timestamp jumps 3 s ahead at packet 50.
  127.0.2.4:20004 -> 127.0.2.2:30004  SSRC 0x1E000003, every seventh packet arrives after the
                                      next one (reordering), 1-2 ms late.
unrated_streams.pcap: rogue streams that carry nothing to rate:
  127.0.3.1:20000 -> 127.0.3.2:30000  SSRC 0x3A000001, H.263 video (PT 34), 30 frames.
  127.0.3.3:20002 -> 127.0.3.2:30002  SSRC 0x3A000002, one G.711 u-law packet.
gilbert_loss.pcap: rogue G.729 streams of 1500 packets every 20 ms with no jitter,
  each losing packets after a two-state (Gilbert) model of loss percent P and burst ratio B
  (p = P / B, q = (1 - P) / B per packet); the truth lists, per stream, the loss and burst
  ratio of the losses actually drawn.
Each capture's truth (NAME.truth) holds one line per stream: "stream SOURCE DESTINATION SSRC
PACKETS" and, for gilbert_loss, "loss SSRC PERCENT BURST_RATIO".
Run: python3 make_stream_fixtures.py (writes next to itself; the random draws are seeded).
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
BASE = 1_760_000_000.0
SIP_CALLER = ("127.0.0.1", 5062)
SIP_CALLEE = ("127.0.0.1", 5060)


def ip_checksum(header):
    total = sum(struct.unpack("!10H", header))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def frame(src, sport, dst, dport, payload):
    udp = struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload
    ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, 17, 0,
                     bytes(map(int, src.split("."))), bytes(map(int, dst.split("."))))
    ip = ip[:10] + struct.pack("!H", ip_checksum(ip)) + ip[12:]
    eth = b"\x00\x11\x22\x33\x44\x55" + b"\x00\x66\x77\x88\x99\xaa" + b"\x08\x00"
    return eth + ip + udp


def rtp(pt, seq, ts, ssrc, payload, marker=False):
    second = (0x80 if marker else 0) | pt
    return struct.pack("!BBHII", 0x80, second, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc) + payload


def event(digit, end, duration):
    return struct.pack("!BBH", digit, (0x80 if end else 0) | 10, duration)


class Capture:
    def __init__(self, name):
        self.name = name
        self.packets = []
        self.truth = []

    def add(self, when, data):
        self.packets.append((when, data))

    def stream(self, source, dest, ssrc, packets):
        self.truth.append("stream %s %s 0x%08X %d" % (source, dest, ssrc, packets))

    def write(self):
        self.packets.sort(key=lambda p: p[0])
        with open(os.path.join(HERE, self.name + ".pcap"), "wb") as out:
            out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
            for when, data in self.packets:
                sec = int(when)
                usec = int(round((when - sec) * 1e6))
                if usec == 1_000_000:
                    sec, usec = sec + 1, 0
                out.write(struct.pack("<IIII", sec, usec, len(data), len(data)) + data)
        with open(os.path.join(HERE, self.name + ".truth"), "w") as out:
            out.write("\n".join(self.truth) + "\n")


def sip(capture, when, from_caller, text):
    src, dst = (SIP_CALLER, SIP_CALLEE) if from_caller else (SIP_CALLEE, SIP_CALLER)
    capture.add(when, frame(src[0], src[1], dst[0], dst[1], text.encode()))


def sip_message(first_line, headers, body=""):
    return (first_line + "\r\n" + "".join(h + "\r\n" for h in headers) +
            "Content-Length: %d\r\n\r\n" % len(body) + body)


def sdp(owner, port):
    return ("v=0\r\no=%s 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
            "m=audio %d RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\n"
            "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\n" % (owner, port))


def signalled_call(capture, start, end):
    call_id = "interleaved-1@127.0.0.1"
    via = "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=z9hG4bK-%d"
    from_line = "From: <sip:caller@127.0.0.1:5062>;tag=caller"
    to_line = "To: <sip:callee@127.0.0.1:5060>"
    to_tagged = to_line + ";tag=callee"
    uri = "sip:callee@127.0.0.1:5060"

    def request(method, cseq, branch, to, body="", extra=()):
        headers = [via % branch, "Max-Forwards: 70", from_line, to, "Call-ID: " + call_id,
                   "CSeq: %d %s" % (cseq, method), "Contact: <sip:caller@127.0.0.1:5062>"]
        return sip_message("%s %s SIP/2.0" % (method, uri), headers + list(extra), body)

    def response(status, cseq, method, branch, to, body="", extra=()):
        headers = [via % branch, from_line, to, "Call-ID: " + call_id,
                   "CSeq: %d %s" % (cseq, method)]
        return sip_message("SIP/2.0 " + status, headers + list(extra), body)

    sdp_type = ("Content-Type: application/sdp",)
    contact = ("Contact: <sip:callee@127.0.0.1:5060>",)
    sip(capture, start, True, request("INVITE", 1, 1, to_line, sdp("caller", 7000), sdp_type))
    sip(capture, start + 0.001, False, response("180 Ringing", 1, "INVITE", 1, to_tagged,
                                                extra=contact))
    sip(capture, start + 0.002, False, response("200 OK", 1, "INVITE", 1, to_tagged,
                                                sdp("callee", 6000), sdp_type + contact))
    sip(capture, start + 0.003, True, request("ACK", 1, 2, to_tagged))
    sip(capture, end, True, request("BYE", 2, 3, to_tagged))
    sip(capture, end + 0.001, False, response("200 OK", 2, "BYE", 3, to_tagged))


def interleaved_ssrc():
    capture = Capture("interleaved_ssrc")
    turns = random.Random(2833)
    start = BASE
    talk = start + 0.010
    caller = ("127.0.0.1", 7000)
    callee = ("127.0.0.1", 6000)
    # The talk: 60 packets; two key presses of 12 event packets each, one event packet after
    # every one to three talk packets from the 6th talk packet on.
    audio_ssrc, event_ssrc = 0x0A0A0001, 0x0A0A0002
    pending_events = []
    for press, digit in enumerate((5, 9)):
        timestamp = 40000 + press * 20000
        for n in range(12):
            end = n >= 9
            duration = min(n, 9) * 160 + 160
            pending_events.append((digit, end, duration, timestamp, n == 0))
    event_seq = 3000
    wait = 5
    for n in range(60):
        when = talk + 0.020 * n + (0.0003 if n % 2 else -0.0003) * (n > 0)
        capture.add(when, frame(*caller, *callee,
                                rtp(0, 100 + n, 160 * n, audio_ssrc, b"\xff" * 160, n == 0)))
        wait -= 1
        if wait <= 0 and pending_events:
            digit, end, duration, timestamp, marker = pending_events.pop(0)
            capture.add(when + 0.005, frame(*caller, *callee,
                                            rtp(101, event_seq, timestamp, event_ssrc,
                                                event(digit, end, duration), marker)))
            event_seq += 1
            wait = turns.randint(1, 3)
    sent_events = event_seq - 3000
    capture.stream("127.0.0.1:7000", "127.0.0.1:6000", audio_ssrc, 60)
    capture.stream("127.0.0.1:7000", "127.0.0.1:6000", event_ssrc, sent_events)
    # The other way only a key press: 12 events.
    back_ssrc = 0x0B0B0001
    for n in range(12):
        capture.add(talk + 0.200 + 0.050 * n,
                    frame(*callee, *caller, rtp(101, 500 + n, 8000, back_ssrc,
                                                event(1, n >= 9, min(n, 9) * 400 + 400), n == 0)))
    capture.stream("127.0.0.1:6000", "127.0.0.1:7000", back_ssrc, 12)
    signalled_call(capture, start, talk + 0.020 * 60 + 0.050)

    # A mixer's two sources on one rogue flow, taking turns every one to three packets.
    flow = ("127.0.1.1", 20000, "127.0.1.2", 30000)
    counts = {0x0C0C0001: 0, 0x0C0C0002: 0}
    limits = {0x0C0C0001: 40, 0x0C0C0002: 30}
    when = BASE + 0.005
    ssrc = 0x0C0C0001
    while any(counts[s] < limits[s] for s in counts):
        for _ in range(turns.randint(1, 3)):
            if counts[ssrc] >= limits[ssrc]:
                break
            n = counts[ssrc]
            base_ts = 0 if ssrc == 0x0C0C0001 else 777000
            capture.add(when, frame(*flow, rtp(8, (900 if ssrc & 1 else 4000) + n,
                                               base_ts + 160 * n, ssrc, b"\xd5" * 160)))
            counts[ssrc] += 1
            when += 0.010
        ssrc = 0x0C0C0002 if ssrc == 0x0C0C0001 else 0x0C0C0001
    for s in sorted(counts):
        capture.stream("127.0.1.1:20000", "127.0.1.2:30000", s, counts[s])
    # A relay that switches SSRC for good.
    flow = ("127.0.1.3", 20002, "127.0.1.2", 30002)
    for n in range(30):
        ssrc = 0x0D0D0001 if n < 10 else 0x0D0D0002
        seq = 10 + n if n < 10 else 7000 + n
        capture.add(BASE + 0.007 + 0.020 * n,
                    frame(*flow, rtp(0, seq, 160 * n + (0 if n < 10 else 99999), ssrc,
                                     b"\xff" * 160)))
    capture.stream("127.0.1.3:20002", "127.0.1.2:30002", 0x0D0D0001, 10)
    capture.stream("127.0.1.3:20002", "127.0.1.2:30002", 0x0D0D0002, 20)
    capture.write()


def timestamp_jumps():
    capture = Capture("timestamp_jumps")
    wobble = random.Random(3550)
    for index, (source, port, ssrc) in enumerate((("127.0.2.1", 20000, 0x1E000001),
                                                  ("127.0.2.3", 20002, 0x1E000002))):
        jump = -5 * 8000 if index == 0 else 3 * 8000
        for n in range(100):
            when = BASE + 0.003 * index + 0.020 * n + wobble.uniform(-0.0004, 0.0004)
            stamp = 1_000_000 + 160 * n + (jump if n >= 50 else 0)
            capture.add(when, frame(source, port, "127.0.2.2", 30000 + 2 * index,
                                    rtp(0, 2000 + n, stamp, ssrc, b"\xff" * 160)))
        capture.stream("%s:%d" % (source, port), "127.0.2.2:%d" % (30000 + 2 * index), ssrc, 100)
    # Reordering: packet n (n % 7 == 3) arrives after packet n + 1.
    for n in range(100):
        when = BASE + 0.009 + 0.020 * n + wobble.uniform(-0.0004, 0.0004)
        if n % 7 == 3:
            when += 0.020 + wobble.uniform(0.001, 0.002)
        capture.add(when, frame("127.0.2.4", 20004, "127.0.2.2", 30004,
                                rtp(0, 2000 + n, 160 * n, 0x1E000003, b"\xff" * 160)))
    capture.stream("127.0.2.4:20004", "127.0.2.2:30004", 0x1E000003, 100)
    capture.write()


def unrated_streams():
    capture = Capture("unrated_streams")
    for n in range(30):
        for part in range(3):
            last = part == 2
            capture.add(BASE + 0.066 * n + 0.001 * part,
                        frame("127.0.3.1", 20000, "127.0.3.2", 30000,
                              rtp(34, 3 * n + part, 5940 * n, 0x3A000001, b"\x00" * 400, last)))
    capture.stream("127.0.3.1:20000", "127.0.3.2:30000", 0x3A000001, 90)
    capture.add(BASE + 0.5, frame("127.0.3.3", 20002, "127.0.3.2", 30002,
                                  rtp(0, 1, 0, 0x3A000002, b"\xff" * 160)))
    capture.stream("127.0.3.3:20002", "127.0.3.2:30002", 0x3A000002, 1)
    capture.write()


# (loss percent, burst ratio) of each Gilbert stream.
GILBERT_CASES = ((1, 1), (2, 2), (3, 5), (5, 1), (5, 3), (8, 2), (10, 1), (10, 5))


def gilbert_loss():
    capture = Capture("gilbert_loss")
    draws = random.Random(107)
    for index, (percent, burst) in enumerate(GILBERT_CASES):
        loss = percent / 100.0
        p = loss / burst
        q = (1 - loss) / burst
        lost = False
        pattern = []
        for n in range(1500):
            # The first and the last packet arrive, so that the expected count is the truth.
            if 0 < n < 1499:
                lost = draws.random() < (1 - q if lost else p)
            else:
                lost = False
            pattern.append(lost)
        ssrc = 0x6B000001 + index
        source = "127.0.4.%d" % (index + 1)
        for n, gone in enumerate(pattern):
            if not gone:
                capture.add(BASE + 0.001 * index + 0.020 * n,
                            frame(source, 20000, "127.0.4.100", 30000 + 2 * index,
                                  rtp(18, n, 160 * n, ssrc, b"\x3c" * 20)))
        received = pattern.count(False)
        capture.stream("%s:20000" % source, "127.0.4.100:%d" % (30000 + 2 * index), ssrc,
                       received)
        # The loss actually drawn: P and the two-state model's 1 / (p + q), with p and q
        # counted from the pattern's transitions.
        after_received = sum(1 for a in pattern[:-1] if not a)
        after_lost = sum(1 for a in pattern[:-1] if a)
        to_lost = sum(1 for a, b in zip(pattern, pattern[1:]) if not a and b)
        to_received = sum(1 for a, b in zip(pattern, pattern[1:]) if a and not b)
        drawn_p = to_lost / after_received
        drawn_q = to_received / after_lost if after_lost else 1.0
        ratio = 1.0 / (drawn_p + drawn_q)
        capture.truth.append("loss 0x%08X %.4f %.4f" % (ssrc, 100.0 * pattern.count(True) /
                                                        len(pattern), ratio))
    capture.write()


if __name__ == "__main__":
    interleaved_ssrc()
    timestamp_jumps()
    unrated_streams()
    gilbert_loss()
