#!/usr/bin/env python3
"""Writes the detail panels' generated captures (libpcap, Ethernet, IPv4, UDP); no network."""
import os
import struct
import sys

# The frame and file writers the generators share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pcapgen import frame, write  # noqa: E402

START = 1700000000
CALLER = "127.0.0.1"
CALLED = "127.0.0.2"
CALL_ID = "xr-1@127.0.0.1"


def sip(first, cseq, method, to_tag, body):
    to = "<sip:bob@127.0.0.2>" + (";tag=%s" % to_tag if to_tag else "")
    content = ("Content-Type: application/sdp\r\n" if body else "")
    return ("%s\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK-%d\r\n"
            "From: <sip:alice@127.0.0.1>;tag=a1\r\nTo: %s\r\nCall-ID: %s\r\n"
            "CSeq: %d %s\r\nContact: <sip:alice@127.0.0.1:5060>\r\nMax-Forwards: 70\r\n"
            "%sContent-Length: %d\r\n\r\n%s"
            % (first, cseq, to, CALL_ID, cseq, method, content, len(body), body)).encode()


def sdp(address, port):
    return ("v=0\r\no=- 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\n"
            "m=audio %d RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n" % (address, address, port))


def rtp(sequence, timestamp, ssrc):
    return struct.pack("!BBHII", 0x80, 0, sequence, timestamp, ssrc) + bytes([0xFF]) * 160


def sender_report(ssrc):
    """An SR whose octet count and delay since the last SR are 2^31 and more, with one
    report block."""
    block = struct.pack("!IIIIII", 0x2222, 0, 559, 3, 0x11223344, 0x80000000)
    body = struct.pack("!IIIIII", ssrc, 0x83AA7E80, 0, 160, 61, 3000000000) + block
    return struct.pack("!BBH", 0x81, 200, (4 + len(body)) // 4 - 1) + body


def xr_voip_metrics(ssrc, source):
    """A receiver report without blocks, then an XR packet with one VoIP metrics block (RFC
    3611 4.7): signal level 0x94 (-108 dB in two's complement), noise level 0xB0 (-80 dB), echo
    return loss unavailable (127), R factor unavailable, MOS-LQ 4.1, MOS-CQ unavailable,
    receiver configuration 0xA8, loss rate 64 (25 %), absolute maximum delay 1500 ms."""
    rr = struct.pack("!BBHI", 0x80, 201, 1, ssrc)
    metrics = struct.pack("!BBBBHHHHBBBBBBBBBBHHH", 64, 0, 32, 2, 120, 4000, 12, 60, 0x94, 0xB0,
                          127, 16, 127, 90, 41, 127, 0xA8, 0, 40, 80, 1500)
    block = struct.pack("!BBHI", 7, 0, (4 + len(metrics)) // 4, source) + metrics
    xr = struct.pack("!BBHI", 0x80, 207, (8 + len(block)) // 4 - 1, ssrc) + block
    return rr + xr


def sip_call_with_rtcp_xr():
    frames = []
    at = [0]

    def add(src, sport, dst, dport, payload, micros):
        frames.append((START + micros // 1000000, micros % 1000000,
                       frame(src, sport, dst, dport, payload, len(frames))))

    add(CALLER, 5060, CALLED, 5060, sip("INVITE sip:bob@127.0.0.2 SIP/2.0", 1, "INVITE", None,
                                        sdp(CALLER, 6000)), 0)
    add(CALLED, 5060, CALLER, 5060, sip("SIP/2.0 200 OK", 1, "INVITE", "b1", sdp(CALLED, 7000)),
        10000)
    add(CALLER, 5060, CALLED, 5060, sip("ACK sip:bob@127.0.0.2 SIP/2.0", 1, "ACK", "b1", ""),
        20000)
    # 60 packets of 20 ms each way; the caller's tenth packet arrives twice (a duplicate).
    for k in range(60):
        t = 100000 + k * 20000
        add(CALLER, 6000, CALLED, 7000, rtp(100 + k, 160 * k, 0x1111), t)
        if k == 10:
            add(CALLER, 6000, CALLED, 7000, rtp(100 + k, 160 * k, 0x1111), t + 50)
        add(CALLED, 7000, CALLER, 6000, rtp(500 + k, 160 * k, 0x2222), t + 1000)
    add(CALLER, 6001, CALLED, 7001, sender_report(0x1111), 1300000)
    add(CALLED, 7001, CALLER, 6001, xr_voip_metrics(0x2222, 0x1111), 1310000)
    return frames


def rogue_video():
    """An H.263 stream (payload type 34) that no signalling announced: 60 pictures at 15 a
    second, each in two packets (the marker on the second), every packet with a 4-byte mode A
    payload header."""
    frames = []
    for k in range(120):
        picture = k // 2
        header = struct.pack("!BBHII", 0x80, 34 | (0x80 if k % 2 else 0), 3000 + k,
                             6000 * picture, 0x3333)
        payload = bytes([0x00, 0x40, 0x00, 0x00]) + bytes(200)
        at = picture * 66667 + (k % 2) * 1000
        frames.append((START + at // 1000000, at % 1000000,
                       frame("127.0.0.3", 9000, "127.0.0.4", 9002, header + payload, k)))
    return frames


HERE = os.path.dirname(os.path.abspath(__file__))
write(os.path.join(HERE, "sip-call-rtcp-xr.pcap"), sip_call_with_rtcp_xr())
write(os.path.join(HERE, "rogue-h263.pcap"), rogue_video())
