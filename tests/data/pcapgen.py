"""What the fixture generators under tests/data/ share: IPv4 and UDP over Ethernet frames and
classic libpcap files (microseconds, little-endian), written with struct alone."""
import struct


def checksum(data):
    """The Internet checksum of `data` (RFC 1071)."""
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def ip(text):
    return bytes(int(part) for part in text.split("."))


def frame(src, sport, dst, dport, payload, ident):
    """An Ethernet II frame of one UDP datagram (no UDP checksum, the IP header's made)."""
    udp = struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), ident & 0xFFFF, 0, 64, 17, 0,
                         ip(src), ip(dst))
    header = header[:10] + struct.pack("!H", checksum(header)) + header[12:]
    return b"\x02\0\0\0\0\x02" + b"\x02\0\0\0\0\x01" + b"\x08\x00" + header + udp


def write(path, frames):
    """Writes (seconds, microseconds, frame bytes) records as an Ethernet libpcap file."""
    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for seconds, micros, data in frames:
            out.write(struct.pack("<IIII", seconds, micros, len(data), len(data)) + data)
