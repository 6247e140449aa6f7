#!/usr/bin/env python3
"""Writes the captures of the hostile-text replay table (libpcap, Ethernet, IPv4, UDP): SIP calls
whose header texts hold what a sender may put there to break a parser, a report or the log.
struct only, no network."""
import os
import struct
import sys

# The frame and file writers the generators share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pcapgen import checksum, frame, ip, write  # noqa: E402

START = 1700000000
SERVER = "10.7.0.1"

def message(first, call_id, cseq, method, caller, from_name, to_name, to_tag, extra=b""):
    """One SIP message (bytes) of a call from `caller` to the server; the display names are
    bytes, put in as they stand."""
    to = to_name + b"<sip:2000@example.com>" + (b";tag=" + to_tag if to_tag else b"")
    return (first.encode() + b"\r\n" +
            b"Via: SIP/2.0/UDP " + caller.encode() + b":5060;branch=z9hG4bK-" +
            call_id + b"-%d-" % cseq + method.encode() + b"\r\n" +
            b"From: " + from_name + b"<sip:1000@example.com>;tag=f-1\r\n" +
            b"To: " + to + b"\r\n" +
            b"Call-ID: " + call_id + b"\r\n" +
            b"CSeq: %d " % cseq + method.encode() + b"\r\n" +
            b"Contact: <sip:1000@" + caller.encode() + b":5060>\r\n" +
            b"Max-Forwards: 70\r\n" + extra +
            b"Content-Length: 0\r\n\r\n")

def call(call_id, caller, start, from_name=b"", to_name=b"", extra=b""):
    """A whole call: INVITE, 180, 200, ACK at `start`, BYE one second later and its 200."""
    steps = [
        (0.00, True, "INVITE sip:2000@example.com SIP/2.0", 1, "INVITE", None),
        (0.10, False, "SIP/2.0 180 Ringing", 1, "INVITE", b"t-1"),
        (0.20, False, "SIP/2.0 200 OK", 1, "INVITE", b"t-1"),
        (0.21, True, "ACK sip:2000@example.com SIP/2.0", 1, "ACK", b"t-1"),
        (1.20, True, "BYE sip:2000@example.com SIP/2.0", 2, "BYE", b"t-1"),
        (1.21, False, "SIP/2.0 200 OK", 2, "BYE", b"t-1"),
    ]
    frames = []
    for n, (at, request, first, cseq, method, tag) in enumerate(steps):
        payload = message(first, call_id, cseq, method, caller, from_name, to_name, tag, extra)
        src, dst = (caller, SERVER) if request else (SERVER, caller)
        micros = int(round((start + at) * 1000000))
        frames.append((START + micros // 1000000, micros % 1000000,
                       frame(src, 5060, dst, 5060, payload, n)))
    return frames

def sorted_frames(*calls):
    frames = [f for c in calls for f in c]
    frames.sort(key=lambda f: (f[0], f[1]))
    return frames

# A From display name that holds a NUL byte, in every message of the call.
write("nul-display-name.pcap",
      call(b"nul-1@10.7.0.11", "10.7.0.11", 0.0, from_name=b'"Al\0ice" '))

# Two calls whose Call-IDs differ only after '(', '<', '"' and '\'' (RFC 3261 word characters).
write("callid-words.pcap",
      sorted_frames(call(b"w(1)<a>\"q\"'x'@10.7.0.12", "10.7.0.12", 0.0),
                    call(b"w(1)<a>\"q\"'y'@10.7.0.12", "10.7.0.12", 0.5)))

# Quoted display names that hold '<', '>' and escaped quotes, one of them an address itself.
write("quoted-display-names.pcap",
      call(b"quoted-1@10.7.0.13", "10.7.0.13", 0.0,
           from_name=b'"Bob <sip:mallory@evil.example> \\"The Boss\\"" ',
           to_name=b'"<sip:9999@evil.example>" '))

# Text for the reports and the log: a display name with a terminal's colour sequence, a byte
# of no UTF-8 character and 40 accented letters (wider than any fixed-width column), and a
# message of the call whose User-Agent line breaks off and which brings a line shaped like a log
# entry along (the parse error writes the message into the log).
FORGED = b"01/01/2001 00:00:00:000 [Error  ] --> forged entry"
write("hostile-text.pcap",
      sorted_frames(
          call(b"text-1@10.7.0.14", "10.7.0.14", 0.0,
               from_name=b'"\x1b[31mred\x1b[0m \xff \xc3\xa9\xc3\xa9' + "é".encode() * 38 + b'" '),
          [(START + 3, 0, frame("10.7.0.14", 5060, SERVER, 5060,
                                b"OPTIONS sip:2000@example.com SIP/2.0\r\n"
                                b"Via: SIP/2.0/UDP 10.7.0.14:5060;branch=z9hG4bK-o1\r\n"
                                b"From: desk\r\n" + FORGED + b"\r\n"
                                b"To: <sip:2000@example.com>\r\nCall-ID: options-1@10.7.0.14\r\n"
                                b"CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n", 99))]))
