#!/usr/bin/env python3
"""Writes the captures of the replay-limit table (libpcap, Ethernet, IPv4, UDP); no network."""
import os
import struct
import sys

# The frame and file writers the generators share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from pcapgen import checksum, frame, ip, write  # noqa: E402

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

def sip_message(first, call_id, cseq, method, caller, tag_to=None):
    to = "<sip:2000@10.4.0.1>" + (";tag=%s" % tag_to if tag_to else "")
    return ("%s\r\nVia: SIP/2.0/UDP %s:5060;branch=z9hG4bK-%s-%d-%s\r\n"
            "From: <sip:%s@example.com>;tag=f-%s\r\nTo: %s\r\nCall-ID: %s\r\n"
            "CSeq: %d %s\r\nContact: <sip:%s@%s:5060>\r\nMax-Forwards: 70\r\n"
            "Content-Length: 0\r\n\r\n"
            % (first, caller, call_id, cseq, method, call_id, call_id, to, call_id, cseq,
               method, call_id, caller)).encode()

def overlapping_calls():
    """Two calls to 10.4.0.1: call-a from 10.4.0.11 (INVITE at 0 s, answered at 1 s, BYE at
    2 s) and call-b from 10.4.0.12 (INVITE at 0.5 s while call-a is up, 180 at 0.6 s, answered
    at 3 s after call-a ended, BYE at 5 s)."""
    server = "10.4.0.1"
    steps = [
        (0.00, "call-a", "10.4.0.11", True, "INVITE sip:2000@10.4.0.1 SIP/2.0", 1, "INVITE", None),
        (0.50, "call-b", "10.4.0.12", True, "INVITE sip:2000@10.4.0.1 SIP/2.0", 1, "INVITE", None),
        (0.60, "call-b", "10.4.0.12", False, "SIP/2.0 180 Ringing", 1, "INVITE", "t-b"),
        (1.00, "call-a", "10.4.0.11", False, "SIP/2.0 200 OK", 1, "INVITE", "t-a"),
        (1.02, "call-a", "10.4.0.11", True, "ACK sip:2000@10.4.0.1 SIP/2.0", 1, "ACK", "t-a"),
        (2.00, "call-a", "10.4.0.11", True, "BYE sip:2000@10.4.0.1 SIP/2.0", 2, "BYE", "t-a"),
        (2.02, "call-a", "10.4.0.11", False, "SIP/2.0 200 OK", 2, "BYE", "t-a"),
        (3.00, "call-b", "10.4.0.12", False, "SIP/2.0 200 OK", 1, "INVITE", "t-b"),
        (3.02, "call-b", "10.4.0.12", True, "ACK sip:2000@10.4.0.1 SIP/2.0", 1, "ACK", "t-b"),
        (5.00, "call-b", "10.4.0.12", True, "BYE sip:2000@10.4.0.1 SIP/2.0", 2, "BYE", "t-b"),
        (5.02, "call-b", "10.4.0.12", False, "SIP/2.0 200 OK", 2, "BYE", "t-b"),
    ]
    frames = []
    for n, (at, call_id, caller, request, first, cseq, method, tag) in enumerate(steps):
        payload = sip_message(first, call_id, cseq, method, caller, tag)
        src, dst = (caller, server) if request else (server, caller)
        micros = int(round(at * 1000000))
        frames.append((START + micros // 1000000, micros % 1000000,
                       frame(src, 5060, dst, 5060, payload, n)))
    return frames

write("overlapping-calls.pcap", overlapping_calls())

def ipv4(src, dst, protocol, payload, ident):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), ident & 0xFFFF, 0, 64,
                         protocol, 0, ip(src), ip(dst))
    return header[:10] + struct.pack("!H", checksum(header)) + header[12:] + payload

def eth(payload, ethertype=0x0800):
    return b"\x02\0\0\0\0\x02" + b"\x02\0\0\0\0\x01" + struct.pack("!H", ethertype) + payload

def inner_rtp(k):
    rtp = struct.pack("!BBHII", 0x80, 0, 100 + k, 160 * k, 0x30000000) + bytes([0xFF]) * 160
    return frame("10.6.0.1", 40000, "10.6.0.2", 50000, rtp, k)

def tunnels(kind, count):
    """`count` frames of RTP (PCMU, 20 ms) between 10.6.0.1 and 10.6.0.2 carried from 10.5.0.1
    to 10.5.0.2 in a tunnel: GRE (protocol type 0x0800, the inner IPv4 datagram), ERSPAN type
    II (GRE with a sequence number, protocol type 0x88BE, the inner Ethernet frame) or VXLAN
    (UDP to port 4789, VNI 100, the inner Ethernet frame)."""
    frames = []
    for k in range(count):
        inner = inner_rtp(k)
        if kind == "gre":
            outer = ipv4("10.5.0.1", "10.5.0.2", 47, struct.pack("!HH", 0, 0x0800) + inner[14:], k)
        elif kind == "erspan":
            erspan = struct.pack("!HHI", 0x1000 | 1, 0x0000, 0)  # version 1, VLAN 0, session 0
            gre = struct.pack("!HHI", 0x1000, 0x88BE, k) + erspan + inner
            outer = ipv4("10.5.0.1", "10.5.0.2", 47, gre, k)
        else:
            vxlan = struct.pack("!II", 0x08000000, 100 << 8) + inner
            outer = frame("10.5.0.1", 49152 + k, "10.5.0.2", 4789, vxlan, k)[14:]
        at = k * 20000
        frames.append((START + at // 1000000, at % 1000000, eth(outer)))
    return frames

write("tunnel-gre.pcap", tunnels("gre", 3))
write("tunnel-erspan.pcap", tunnels("erspan", 2))
write("tunnel-vxlan.pcap", tunnels("vxlan", 4))

def tcp_frame(src, sport, dst, dport, seq, ack, flags, payload, ident):
    segment = struct.pack("!HHIIBBHHH", sport, dport, seq & 0xFFFFFFFF, ack & 0xFFFFFFFF, 5 << 4,
                          flags, 65535, 0, 0) + payload
    pseudo = ip(src) + ip(dst) + struct.pack("!BBH", 0, 6, len(segment))
    segment = segment[:16] + struct.pack("!H", checksum(pseudo + segment)) + segment[18:]
    return eth(ipv4(src, dst, 6, segment, ident))

SYN, ACK, PSH = 0x02, 0x10, 0x08
FLOOD_SERVER = "10.7.0.1"

def tcp_invite(call_id, caller, port, cseq, method, first, tag_to=None, body_cut=None):
    to = "<sip:2000@10.7.0.1>" + (";tag=%s" % tag_to if tag_to else "")
    text = ("%s\r\nVia: SIP/2.0/TCP %s:%d;branch=z9hG4bK-%s-%d\r\n"
            "From: <sip:1000@example.com>;tag=f-%s\r\nTo: %s\r\nCall-ID: %s\r\n"
            "CSeq: %d %s\r\nContact: <sip:1000@%s:%d;transport=tcp>\r\nMax-Forwards: 70\r\n"
            "Content-Length: 0\r\n\r\n"
            % (first, caller, port, call_id, cseq, call_id, to, call_id, cseq, method, caller,
               port)).encode()
    return text[:body_cut] if body_cut else text

def half_open_flood(connections):
    """`connections` SYNs from 10.7.2.x to 10.7.0.1:5060, one every 10 ms, each followed 1 ms
    later by the first half of an INVITE (cut inside its headers) and nothing else: no SYN-ACK,
    no rest. 40 s after the first, one whole call over TCP from 10.7.1.10:40000 (handshake,
    INVITE, 100, 180, 200, ACK, then BYE and 200 at 42 s)."""
    frames = []
    ident = 0
    for n in range(connections):
        client = "10.7.2.%d" % (1 + n % 250)
        port = 20000 + n
        isn = 1000 * n + 7
        at = n * 10000
        invite = tcp_invite("flood-%d" % n, client, port, 1, "INVITE",
                            "INVITE sip:2000@10.7.0.1 SIP/2.0", body_cut=120)
        frames.append((at, tcp_frame(client, port, FLOOD_SERVER, 5060, isn, 0, SYN, b"", ident)))
        frames.append((at + 1000, tcp_frame(client, port, FLOOD_SERVER, 5060, isn + 1, 0, PSH | ACK,
                                            invite, ident + 1)))
        ident += 2
    caller, port = "10.7.1.10", 40000
    client_seq, server_seq = 5000, 9000
    steps = [(40.000, True, SYN, b""), (40.001, False, SYN | ACK, b""), (40.002, True, ACK, b"")]
    messages = [
        (40.010, True, "INVITE sip:2000@10.7.0.1 SIP/2.0", 1, "INVITE", None),
        (40.020, False, "SIP/2.0 100 Trying", 1, "INVITE", None),
        (40.100, False, "SIP/2.0 180 Ringing", 1, "INVITE", "t-call"),
        (41.000, False, "SIP/2.0 200 OK", 1, "INVITE", "t-call"),
        (41.010, True, "ACK sip:2000@10.7.0.1 SIP/2.0", 1, "ACK", "t-call"),
        (42.000, True, "BYE sip:2000@10.7.0.1 SIP/2.0", 2, "BYE", "t-call"),
        (42.010, False, "SIP/2.0 200 OK", 2, "BYE", "t-call"),
    ]
    for at, request, first, cseq, method, tag in messages:
        steps.append((at, request, PSH | ACK,
                      tcp_invite("after-flood", caller, port, cseq, method, first, tag)))
    for at, from_caller, flags, payload in steps:
        if from_caller:
            data = tcp_frame(caller, port, FLOOD_SERVER, 5060, client_seq, server_seq + 1, flags,
                             payload, ident)
            client_seq += len(payload) + (1 if flags & SYN else 0)
        else:
            data = tcp_frame(FLOOD_SERVER, 5060, caller, port, server_seq, client_seq, flags,
                             payload, ident)
            server_seq += len(payload) + (1 if flags & SYN else 0)
        frames.append((int(round(at * 1000000)), data))
        ident += 1
    frames.sort(key=lambda f: f[0])
    return [(START + at // 1000000, at % 1000000, data) for at, data in frames]

write("half-open-flood.pcap", half_open_flood(300))
