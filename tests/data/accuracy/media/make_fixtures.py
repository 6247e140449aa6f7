#!/usr/bin/env python3
"""Writes the hand-made RTP fixtures of this folder (rogue streams, no signalling).

rogue_ssrc_pieces.pcap:
  10.0.0.1:20000 -> 10.0.0.2:30000  SSRC 0x11111111, 15 G.711 u-law packets every 20 ms
                                    (arrival +-1 ms), then SSRC 0x22222222, 10 packets on the
                                    same addresses (a relay switching SSRC).
  10.0.0.3:20002 -> 10.0.0.2:30002  SSRC 0x33333333, 8 packets, 15 s of silence, 8 packets more
                                    with the sequence going on (one stream).
  10.0.0.4:20004 -> 10.0.0.2:30004  SSRC 0x44444444, 10 G.729 packets, then 10 G.711 A-law
                                    packets with the same SSRC (a codec change).
Run: python3 make_fixtures.py (writes next to itself).
"""
import os
import struct

BASE = 1_700_000_000.0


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


def rtp(pt, seq, ts, ssrc, size):
    return struct.pack("!BBHII", 0x80, pt, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc) + b"\xd5" * size


def write(name, packets):
    packets.sort(key=lambda p: p[0])
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for when, data in packets:
            sec = int(when)
            usec = int(round((when - sec) * 1e6))
            out.write(struct.pack("<IIII", sec, usec, len(data), len(data)) + data)


def rogue_ssrc_pieces():
    packets = []
    a = ("10.0.0.1", 20000, "10.0.0.2", 30000)
    for i in range(15):
        jitter = 0.001 if i % 2 else -0.001
        when = BASE + 0.020 * i + (jitter if i else 0)
        packets.append((when, frame(*a, rtp(0, 1000 + i, 160 * i, 0x11111111, 160))))
    for i in range(10):
        when = BASE + 0.300 + 0.020 * i
        packets.append((when, frame(*a, rtp(0, 5000 + i, 90000 + 160 * i, 0x22222222, 160))))
    b = ("10.0.0.3", 20002, "10.0.0.2", 30002)
    for i in range(16):
        when = BASE + 0.010 + 0.020 * i + (15.0 if i >= 8 else 0)
        packets.append((when, frame(*b, rtp(0, 200 + i, 160 * i, 0x33333333, 160))))
    c = ("10.0.0.4", 20004, "10.0.0.2", 30004)
    for i in range(20):
        when = BASE + 0.005 + 0.020 * i
        pt, size = (18, 20) if i < 10 else (8, 160)
        packets.append((when, frame(*c, rtp(pt, 700 + i, 160 * i, 0x44444444, size))))
    write("rogue_ssrc_pieces.pcap", packets)


if __name__ == "__main__":
    rogue_ssrc_pieces()
