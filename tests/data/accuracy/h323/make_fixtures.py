#!/usr/bin/env python3
"""Writes the H.323 fixtures of the replay tables from the shared captures (editcap cuts, and one
frame added by hand); no network. Usage: make_fixtures.py SHARED_TESTDATA_FOLDER"""
import os
import struct
import subprocess
import sys

# The checksum the generators share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from pcapgen import checksum  # noqa: E402

shared = sys.argv[1] if len(sys.argv) > 1 else "../../../../../shared/testdata"

def cut(capture, out, *ranges):
    subprocess.run(["editcap", "-F", "pcap", "-r", os.path.join(shared, capture), out, *ranges], check=True)

# Two endpoints re-register: a keep-alive RRQ (no alias) is rejected, the full RRQ (h323-ID
# "america", "Ivan") that follows is confirmed; the second round comes after both registered.
cut("wiki__SIP_CALL_RTP_G711.pcap", "ras-keepalive-rejected.pcap",
    "135-140", "390-395", "1990-1995", "2445-2452")
# Four keep-alive RRQs (timeToLive 30) that no RCF answers in the capture, and a DRQ.
cut("wiki__allen_test.pcap", "ras-keepalive-unanswered.pcap", "393-409")
# The DRQs of both endpoints of one call (their own call references, one callIdentifier).
cut("wiki__allen_test.pcap", "ras-disengage-first.pcap", "11-12")

def read_pcap(path):
    with open(path, "rb") as f:
        header = f.read(24)
        frames = []
        while True:
            record = f.read(16)
            if len(record) < 16:
                return header, frames
            seconds, micros, caplen, wirelen = struct.unpack("<IIII", record)
            frames.append([seconds, micros, f.read(caplen)])

def reversed_segment(frame, seq, ack):
    """The H.225.0 segment of `frame` sent back the other way: MACs, addresses and ports swapped,
    the other side's call reference flag, the given sequence and acknowledgement numbers,
    checksums made again."""
    eth, ip, rest = frame[:14], bytearray(frame[14:34]), bytearray(frame[34:])
    eth = eth[6:12] + eth[0:6] + eth[12:14]
    ip[12:16], ip[16:20] = ip[16:20], ip[12:16]
    ip[10:12] = b"\0\0"
    ip[10:12] = struct.pack("!H", checksum(bytes(ip)))
    rest[0:2], rest[2:4] = rest[2:4], rest[0:2]
    # The Q.931 call reference flag (after the TPKT header and two bytes) tells the sides apart.
    q931 = (rest[12] >> 4) * 4 + 4
    rest[q931 + 2] ^= 0x80
    rest[4:8] = struct.pack("!I", seq)
    rest[8:12] = struct.pack("!I", ack)
    rest[16:18] = b"\0\0"
    pseudo = ip[12:20] + struct.pack("!BBH", 0, 6, len(rest))
    rest[16:18] = struct.pack("!H", checksum(bytes(pseudo + rest)))
    return bytes(eth + ip + rest)

# The Setup (malformed for tshark, frame 65) and the Release Complete of 17.2.0.122 (frame 66),
# then the caller's own Release Complete of the same call 10 ms later: both sides end the call.
cut("ndpi__h323.pcap", "rc-cut.pcap", "65-66")
header, frames = read_pcap("rc-cut.pcap")
os.remove("rc-cut.pcap")
setup, release = frames
seq = struct.unpack("!I", setup[2][38:42])[0] + (len(setup[2]) - 54)
ack = struct.unpack("!I", release[2][38:42])[0] + (len(release[2]) - 54)
micros = release[1] + 10000
frames.append([release[0] + micros // 1000000, micros % 1000000,
               reversed_segment(release[2], seq, ack)])
with open("release-complete-both-sides.pcap", "wb") as out:
    out.write(header)
    for seconds, micros, data in frames:
        out.write(struct.pack("<IIII", seconds, micros, len(data), len(data)) + data)

def retimed(frames, start, step):
    return [[start + (k * step) // 1000000, (k * step) % 1000000, data]
            for k, (_, _, data) in enumerate(frames)]

def segment_like(template, payload_of, src_frame, seq, ack):
    """A TCP segment with the addresses, ports and MACs of `src_frame`, the H.225.0 payload of
    `payload_of`, the given sequence and acknowledgement numbers, checksums made again."""
    thl = (src_frame[46] >> 4) * 4
    pthl = (payload_of[46] >> 4) * 4
    payload = payload_of[34 + pthl:]
    eth = src_frame[:14]
    ip = bytearray(src_frame[14:34])
    tcp = bytearray(src_frame[34:34 + thl])
    ip[2:4] = struct.pack("!H", 20 + thl + len(payload))
    ip[10:12] = b"\0\0"
    ip[10:12] = struct.pack("!H", checksum(bytes(ip)))
    tcp[4:8] = struct.pack("!I", seq)
    tcp[8:12] = struct.pack("!I", ack)
    tcp[16:18] = b"\0\0"
    body = bytes(tcp) + payload
    pseudo = bytes(ip[12:20]) + struct.pack("!BBH", 0, 6, len(body))
    tcp[16:18] = struct.pack("!H", checksum(pseudo + body))
    return bytes(eth + ip + tcp) + payload

# Two overlapping calls: the ABILIS Setup and Alerting (frames 46-50) start a call, the
# Setup of the call of wiki__rtp_example (frames 1-9, TCP handshake and Setup) comes while it is
# up, then the ABILIS call's Release Complete (the payload of frame 66 on the ABILIS connection,
# from the answering side), then the other call's Call Proceeding, Alerting and Connect (frames
# 10-19). Frames 20 ms apart from 1140001613.
cut("ndpi__h323.pcap", "cut.pcap", "1-19", "46-50", "66")
header, frames = read_pcap("cut.pcap")
os.remove("cut.pcap")
first_call, abilis, release = frames[:19], frames[19:24], frames[24]
abilis_setup, abilis_alerting = abilis[1], abilis[4]
seq = struct.unpack("!I", abilis_alerting[2][38:42])[0] + (len(abilis_alerting[2]) - 54)
ack = struct.unpack("!I", abilis_setup[2][38:42])[0] + (len(abilis_setup[2]) - 54)
abilis_release = [0, 0, segment_like(None, release[2], abilis_alerting[2], seq, ack)]
ordered = abilis + first_call[:9] + [abilis_release] + first_call[9:]
with open("overlapping-calls.pcap", "wb") as out:
    out.write(header)
    for seconds, micros, data in retimed(ordered, 1140001613, 20000):
        out.write(struct.pack("<IIII", seconds, micros, len(data), len(data)) + data)
