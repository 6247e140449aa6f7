#!/usr/bin/env python3
"""Writes the captures of the replay-limit table (libpcap, Ethernet, IPv4, UDP); no network."""
import struct

def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF

def ip(text):
    return bytes(int(part) for part in text.split("."))

def frame(src, sport, dst, dport, payload, ident):
    udp = struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), ident & 0xFFFF, 0, 64, 17, 0,
                         ip(src), ip(dst))
    header = header[:10] + struct.pack("!H", checksum(header)) + header[12:]
    return b"\x02\0\0\0\0\x02" + b"\x02\0\0\0\0\x01" + b"\x08\x00" + header + udp

def write(path, frames):
    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for seconds, micros, data in frames:
            out.write(struct.pack("<IIII", seconds, micros, len(data), len(data)) + data)

START = 1700000000
REGISTRAR = "10.1.0.1"

def registrations(count):
    frames = []
    for n in range(count):
        phone = "10.1.0.%d" % (11 + n)
        aor = "sip:%d@example.com" % (1001 + n)
        call_id = "reg-%d@%s" % (n + 1, phone)
        common = ("Via: SIP/2.0/UDP %s:5060;branch=z9hG4bK-%d\r\n"
                  "From: <%s>;tag=f%d\r\nTo: <%s>\r\nCall-ID: %s\r\nCSeq: 1 REGISTER\r\n"
                  % (phone, n + 1, aor, n + 1, aor, call_id))
        request = ("REGISTER sip:example.com SIP/2.0\r\n" + common +
                   "Contact: <sip:%d@%s:5060>\r\nExpires: 3600\r\nMax-Forwards: 70\r\n"
                   "Content-Length: 0\r\n\r\n" % (1001 + n, phone))
        reply = ("SIP/2.0 200 OK\r\n" + common.replace("To: <%s>" % aor, "To: <%s>;tag=r%d" % (aor, n + 1)) +
                 "Contact: <sip:%d@%s:5060>;expires=3600\r\nContent-Length: 0\r\n\r\n"
                 % (1001 + n, phone))
        frames.append((START + n, 0, frame(phone, 5060, REGISTRAR, 5060, request.encode(), 2 * n)))
        frames.append((START + n, 20000, frame(REGISTRAR, 5060, phone, 5060, reply.encode(), 2 * n + 1)))
    return frames

def rogue_streams(count, packets):
    """`count` PCMU flows of 10 ms packets without signalling, interleaved; flow 2 loses one
    packet, flow 4 arrives 3 ms late every fifth packet from the second on."""
    frames = []
    for n in range(count):
        ssrc = 0x10000000 + n
        for k in range(packets):
            if n == 2 and k == 7:
                continue
            late = 3000 if n == 4 and k % 5 == 1 else 0
            at = k * 10000 + n * 1000 + late
            rtp = struct.pack("!BBHII", 0x80, 0, 1000 + k, 80 * k, ssrc) + bytes([0xFF]) * 80
            frames.append((START + at // 1000000, at % 1000000,
                           frame("10.2.0.1", 40000 + 2 * n, "10.2.0.2", 50000 + 2 * n, rtp, k)))
    frames.sort(key=lambda f: (f[0], f[1]))
    return frames

write("registrations.pcap", registrations(12))
write("rogue-streams.pcap", rogue_streams(6, 15))

def not_ipv4():
    """Two IPv6 UDP frames and two PPPoE session frames (IPv4 inside PPP): frames, none of
    them the bare or 802.1Q-tagged IPv4 the analyzer reads."""
    frames = []
    sip = b"OPTIONS sip:a@example.com SIP/2.0\r\nContent-Length: 0\r\n\r\n"
    for n in range(2):
        udp = struct.pack("!HHHH", 5060, 5060, 8 + len(sip), 0) + sip
        ipv6 = (struct.pack("!IHBB", 0x60000000, len(udp), 17, 64) +
                bytes.fromhex("20010db8000000000000000000000001") +
                bytes.fromhex("20010db8000000000000000000000002") + udp)
        frames.append((START + n, 0, b"\x02\0\0\0\0\x02\x02\0\0\0\0\x01\x86\xdd" + ipv6))
    for n in range(2):
        inner = frame("10.3.0.1", 5060, "10.3.0.2", 5060, sip, n)[14:]
        ppp = b"\x00\x21" + inner
        pppoe = struct.pack("!BBHH", 0x11, 0, 0x0001, len(ppp)) + ppp
        frames.append((START + 2 + n, 0, b"\x02\0\0\0\0\x02\x02\0\0\0\0\x01\x88\x64" + pppoe))
    return frames

write("not-ipv4.pcap", not_ipv4())
