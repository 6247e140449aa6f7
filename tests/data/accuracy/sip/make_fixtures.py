#!/usr/bin/env python3
"""Writes the SIP accuracy fixtures of this folder: small libpcap files (Ethernet, IPv4, UDP or
TCP) built with the struct module, one per case in the README. Run it in this folder."""

import struct

T0 = 1700000000  # capture seconds of the first frame


class Capture:
    def __init__(self, name):
        self.name = name
        self.frames = []
        self.tcp_seq = {}

    def _ip(self, src, dst, proto, payload):
        def addr(text):
            return bytes(int(part) for part in text.split("."))

        header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), len(self.frames) & 0xFFFF,
                             0x4000, 64, proto, 0, addr(src), addr(dst))
        total = 0
        for i in range(0, 20, 2):
            total += (header[i] << 8) | header[i + 1]
        total = (total & 0xFFFF) + (total >> 16)
        total = (total & 0xFFFF) + (total >> 16)
        header = header[:10] + struct.pack("!H", ~total & 0xFFFF) + header[12:]
        ether = b"\x02\x00\x00\x00\x00\x02" + b"\x02\x00\x00\x00\x00\x01" + b"\x08\x00"
        return ether + header + payload

    def udp(self, t, src, dst, payload):
        (sa, sp), (da, dp) = src, dst
        if isinstance(payload, str):
            payload = payload.encode()
        udp = struct.pack("!HHHH", sp, dp, 8 + len(payload), 0) + payload
        self.frames.append((t, self._ip(sa, da, 17, udp)))

    def tcp(self, t, src, dst, payload, flags=0x18):
        (sa, sp), (da, dp) = src, dst
        if isinstance(payload, str):
            payload = payload.encode()
        key = (sa, sp, da, dp)
        seq = self.tcp_seq.get(key, 1000)
        ack = self.tcp_seq.get((da, dp, sa, sp), 1000)
        segment = struct.pack("!HHIIBBHHH", sp, dp, seq, ack, 5 << 4, flags, 65535, 0, 0) + payload
        self.tcp_seq[key] = seq + len(payload) + (1 if flags & 0x02 else 0)
        self.frames.append((t, self._ip(sa, da, 6, segment)))

    def write(self):
        with open(self.name, "wb") as out:
            out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
            for t, frame in self.frames:
                seconds = T0 + int(t)
                micros = int(round((t - int(t)) * 1000000))
                out.write(struct.pack("<IIII", seconds, micros, len(frame), len(frame)))
                out.write(frame)


def sdp(address, port, medium="audio"):
    if medium == "image":
        media = "m=image %d udptl t38\r\na=T38FaxVersion:0\r\na=T38FaxUdpEC:t38UDPRedundancy\r\n" % port
    else:
        media = "m=audio %d RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n" % port
    return ("v=0\r\no=- 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\n" % (address, address)) + media


class Dialog:
    """The texts of one dialog: From, To, Call-ID and the CSeq of each request."""

    def __init__(self, call_id, caller, callee, from_host=None, to_host=None):
        self.call_id = call_id
        self.caller = caller  # (address, port)
        self.callee = callee
        self.from_uri = "sip:alice@%s" % (from_host or caller[0])
        self.to_uri = "sip:bob@%s" % (to_host or callee[0])
        self.branch = 0

    def request(self, method, cseq, sender, body="", reverse=False, cseq_method=None):
        self.branch += 1
        from_uri, to_uri = self.from_uri, self.to_uri
        from_tag, to_tag = "a1", "b2"
        if reverse:  # a request of the callee inside the dialog
            from_uri, to_uri, from_tag, to_tag = to_uri, from_uri, to_tag, from_tag
        target = to_uri
        to_part = "<%s>" % to_uri + (";tag=%s" % to_tag if method != "INVITE" or cseq > 1 or reverse else "")
        lines = [
            "%s %s SIP/2.0" % (method, target),
            "Via: SIP/2.0/UDP %s:%d;branch=z9hG4bK%s%d" % (sender[0], sender[1], self.call_id[:4], self.branch),
            "Max-Forwards: 70",
            "From: <%s>;tag=%s" % (from_uri, from_tag),
            "To: %s" % to_part,
            "Call-ID: %s" % self.call_id,
            "CSeq: %d %s" % (cseq, cseq_method or method),
            "Contact: <sip:%s:%d>" % sender,
        ]
        return _finish(lines, body)

    def response(self, code, reason, method, cseq, sender, body="", reverse=False):
        from_uri, to_uri = self.from_uri, self.to_uri
        from_tag, to_tag = "a1", "b2"
        if reverse:
            from_uri, to_uri, from_tag, to_tag = to_uri, from_uri, to_tag, from_tag
        lines = [
            "SIP/2.0 %d %s" % (code, reason),
            "Via: SIP/2.0/UDP %s;branch=z9hG4bK%s%d" % (self.call_id, self.call_id[:4], self.branch),
            "From: <%s>;tag=%s" % (from_uri, from_tag),
            "To: <%s>;tag=%s" % (to_uri, to_tag),
            "Call-ID: %s" % self.call_id,
            "CSeq: %d %s" % (cseq, method),
            "Contact: <sip:%s:%d>" % sender,
        ]
        return _finish(lines, body)


def _finish(lines, body):
    if body:
        lines.append("Content-Type: application/sdp")
    lines.append("Content-Length: %d" % len(body.encode()))
    return "\r\n".join(lines) + "\r\n\r\n" + body


def rtp(cap, t, src, dst, ssrc, count, seq0=1000, ts0=0, payload_type=0):
    for i in range(count):
        header = struct.pack("!BBHII", 0x80, payload_type, seq0 + i, ts0 + 160 * i, ssrc)
        cap.udp(t + 0.02 * i, src, dst, header + b"\xff" * 160)


def udptl(cap, t, src, dst, count):
    for i in range(count):
        # Sequence number, a primary IFP packet (t30-indicator no-signal) and five redundant
        # copies of it. The sequence numbers start at 0x8000, so that each datagram's first
        # octet reads like an RTP version 2 header.
        body = b"\x01\x00" + b"\x00\x05" + b"\x01\x00" * 5
        cap.udp(t + 0.1 * i, src, dst, struct.pack("!H", 0x8000 + i) + body)


def basic_call(cap, d, t, caller_media, callee_media, a_sig, b_sig, rtp_count=25):
    """INVITE, 100, 180, 200, ACK, RTP both ways from t + 1. Returns the time after the RTP."""
    cap.udp(t, a_sig, b_sig, d.request("INVITE", 1, a_sig, sdp(*caller_media)))
    cap.udp(t + 0.01, b_sig, a_sig, d.response(100, "Trying", "INVITE", 1, b_sig))
    cap.udp(t + 0.2, b_sig, a_sig, d.response(180, "Ringing", "INVITE", 1, b_sig))
    cap.udp(t + 0.9, b_sig, a_sig, d.response(200, "OK", "INVITE", 1, b_sig, sdp(*callee_media)))
    cap.udp(t + 0.95, a_sig, b_sig, d.request("ACK", 1, a_sig))
    rtp(cap, t + 1.0, caller_media, callee_media, 0x11111111, rtp_count)
    rtp(cap, t + 1.005, callee_media, caller_media, 0x22222222, rtp_count, seq0=5000)
    return t + 1.0 + 0.02 * rtp_count


def bye(cap, d, t, cseq, sender, receiver, reverse=False):
    cap.udp(t, sender, receiver, d.request("BYE", cseq, sender, reverse=reverse))
    cap.udp(t + 0.01, receiver, sender, d.response(200, "OK", "BYE", cseq, receiver, reverse=reverse))


def proxy_sides():
    # The caller talks to its proxy; both use port 5060 and the From host is the proxy.
    cap = Capture("proxy_sides.pcap")
    caller, proxy = ("10.1.0.10", 5060), ("10.1.0.1", 5060)
    d = Dialog("proxy-1@10.1.0.10", caller, proxy, from_host="10.1.0.1", to_host="10.1.0.1")
    t = basic_call(cap, d, 0.1, ("10.1.0.10", 40000), ("10.1.0.20", 50000), caller, proxy)
    bye(cap, d, t + 0.1, 2, caller, proxy)
    cap.write()


def t38_reinvite():
    # Audio first, then the callee moves the session to T.38 on the same ports.
    cap = Capture("t38_reinvite.pcap")
    a, b = ("10.2.0.10", 5060), ("10.2.0.20", 5060)
    am, bm = ("10.2.0.10", 30000), ("10.2.0.20", 31000)
    d = Dialog("fax-1@10.2.0.10", a, b)
    t = basic_call(cap, d, 0.1, am, bm, a, b)
    cap.udp(t + 0.1, b, a, d.request("INVITE", 1, b, sdp(*bm, medium="image"), reverse=True))
    cap.udp(t + 0.2, a, b, d.response(200, "OK", "INVITE", 1, a, sdp(*am, medium="image"), reverse=True))
    cap.udp(t + 0.25, b, a, d.request("ACK", 1, b, reverse=True))
    udptl(cap, t + 0.3, am, bm, 20)
    udptl(cap, t + 0.35, bm, am, 20)
    bye(cap, d, t + 2.5, 2, a, b)
    cap.write()


def reinvite_refused():
    # A connected call whose re-INVITEs are refused (488, then 491): the call stays up.
    cap = Capture("reinvite_refused.pcap")
    a, b = ("10.3.0.10", 5060), ("10.3.0.20", 5060)
    am, bm = ("10.3.0.10", 32000), ("10.3.0.20", 33000)
    d = Dialog("refused-1@10.3.0.10", a, b)
    t = basic_call(cap, d, 0.1, am, bm, a, b)
    cap.udp(t + 0.1, a, b, d.request("INVITE", 2, a, sdp(*am)))
    cap.udp(t + 0.15, b, a, d.response(488, "Not Acceptable Here", "INVITE", 2, b))
    cap.udp(t + 0.16, a, b, d.request("ACK", 2, a))
    cap.udp(t + 0.2, b, a, d.request("INVITE", 1, b, sdp(*bm), reverse=True))
    cap.udp(t + 0.25, a, b, d.response(491, "Request Pending", "INVITE", 1, a, reverse=True))
    cap.udp(t + 0.26, b, a, d.request("ACK", 1, b, reverse=True))
    rtp(cap, t + 0.3, am, bm, 0x11111111, 10, seq0=1025, ts0=25 * 160)
    bye(cap, d, t + 0.6, 3, a, b)
    cap.write()


def late_messages():
    # A call that ends with BYE/200, then its BYE and 200 sent again and a late 200 to the
    # INVITE; after that OPTIONS keep-alives, each with a Call-ID of its own, and one that
    # reuses its Call-ID with a higher CSeq.
    cap = Capture("late_messages.pcap")
    a, b = ("10.4.0.10", 5060), ("10.4.0.20", 5060)
    am, bm = ("10.4.0.10", 34000), ("10.4.0.20", 35000)
    d = Dialog("late-1@10.4.0.10", a, b)
    t = basic_call(cap, d, 0.1, am, bm, a, b, rtp_count=10)
    bye(cap, d, t + 0.1, 2, a, b)
    cap.udp(t + 0.6, a, b, d.request("BYE", 2, a))
    cap.udp(t + 0.61, b, a, d.response(200, "OK", "BYE", 2, b))
    cap.udp(t + 0.7, b, a, d.response(200, "OK", "INVITE", 1, b, sdp(*bm)))
    for i in range(3):
        ping = Dialog("ping-%d@10.4.0.10" % i, a, b)
        cap.udp(t + 1 + i, a, b, ping.request("OPTIONS", 1, a))
        cap.udp(t + 1.01 + i, b, a, ping.response(200, "OK", "OPTIONS", 1, b))
    keep = Dialog("keep@10.4.0.10", a, b)
    for cseq in (1, 2):
        cap.udp(t + 4 + cseq, a, b, keep.request("OPTIONS", cseq, a))
        cap.udp(t + 4.01 + cseq, b, a, keep.response(200, "OK", "OPTIONS", cseq, b))
    cap.write()


def mid_dialog():
    # The capture starts inside a connected call: RTP, then the callee hangs up.
    cap = Capture("mid_dialog.pcap")
    a, b = ("10.5.0.10", 5060), ("10.5.0.20", 5060)
    d = Dialog("mid-1@10.5.0.10", a, b)
    rtp(cap, 0.1, ("10.5.0.10", 36000), ("10.5.0.20", 37000), 0x33333333, 10)
    bye(cap, d, 0.5, 1, b, a, reverse=True)
    cap.write()


def declined():
    # A call the callee declines: its end is the ACK's capture time, to the microsecond.
    cap = Capture("declined.pcap")
    a, b = ("10.6.0.10", 5060), ("10.6.0.20", 5060)
    d = Dialog("declined-1@10.6.0.10", a, b)
    cap.udp(0.100001, a, b, d.request("INVITE", 1, a, sdp("10.6.0.10", 38000)))
    cap.udp(0.150002, b, a, d.response(100, "Trying", "INVITE", 1, b))
    cap.udp(0.400003, b, a, d.response(603, "Decline", "INVITE", 1, b))
    cap.udp(0.450004, a, b, d.request("ACK", 1, a))
    cap.write()


def tcp_framing():
    # SIP over TCP with bytes around the messages that are no SIP: a binary length prefix (as
    # another framing would put there) and a line of garbage, between the call's messages.
    cap = Capture("tcp_framing.pcap")
    a, b = ("10.7.0.10", 40100), ("10.7.0.20", 5060)
    am, bm = ("10.7.0.10", 39000), ("10.7.0.20", 39100)
    d = Dialog("tcp-1@10.7.0.10", a, b)
    cap.tcp(0.0, a, b, b"", flags=0x02)
    cap.tcp(0.001, b, a, b"", flags=0x12)
    cap.tcp(0.002, a, b, b"", flags=0x10)
    # The tail of a message sent before the capture began: no start line, but a CSeq line.
    cap.tcp(0.05, a, b, "tag=zz\r\nCall-ID: tail-0@10.7.0.10\r\nCSeq: 7 NOTIFY\r\n"
            "Content-Length: 0\r\n\r\n")
    invite = d.request("INVITE", 1, a, sdp(*am)).encode()
    cap.tcp(0.1, a, b, invite)
    cap.tcp(0.2, b, a, d.response(180, "Ringing", "INVITE", 1, b))
    cap.tcp(0.3, b, a, d.response(200, "OK", "INVITE", 1, b, sdp(*bm)))
    cap.tcp(0.35, a, b, d.request("ACK", 1, a))
    rtp(cap, 0.4, am, bm, 0x44444444, 10)
    rtp(cap, 0.405, bm, am, 0x55555555, 10, seq0=5000)
    wrapped = d.request("INFO", 2, a).encode()
    cap.tcp(0.7, a, b, struct.pack("!I", len(wrapped)) + wrapped)
    framed = d.request("INFO", 3, a).encode()
    cap.tcp(0.72, a, b, b"#frame %d\r\n" % len(framed) + framed)
    cap.tcp(0.75, b, a, b"garbage that is no SIP at all\r\n\r\n")
    cap.tcp(0.8, a, b, d.request("BYE", 4, a))
    cap.tcp(0.81, b, a, d.response(200, "OK", "BYE", 4, b))
    cap.write()


if __name__ == "__main__":
    proxy_sides()
    t38_reinvite()
    reinvite_refused()
    late_messages()
    mid_dialog()
    declined()
    tcp_framing()
