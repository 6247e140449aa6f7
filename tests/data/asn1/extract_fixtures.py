#!/usr/bin/env python3
"""Writes the PER fixtures of the ASN.1 tests from the shared H.323 captures, with tshark's
decode of the same packets as the expected values. Run once by hand (needs tshark); the tests
read only the two text files it writes:

  messages.txt  <frame id> <pdu> <hex>       pdu: uuie (H323-UserInformation), ras, h245
  expected.txt  <frame id> <field> <values>  tshark's occurrences of the field, '|' between them

Usage: extract_fixtures.py SHARED_TESTDATA_DIR OUT_DIR
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

CAPTURES = ["wiki__rtp_example.raw.pcap", "ndpi__h323.pcap", "wiki__allen_test.pcap",
            "wiki__SIP_CALL_RTP_G711.pcap"]
FIELDS = ["h225.h323_message_body", "h225.RasMessage", "h225.requestSeqNum",
          "h225.protocolIdentifier", "h225.conferenceID", "h225.guid", "h225.ipV4",
          "h225.ipV4_port", "h225.h245Ip", "h225.h245IpPort", "h225.h323_ID", "h225.dialledDigits", "h225.callReferenceValue",
          "h245.pdu_type", "h245.request", "h245.response", "h245.command", "h245.indication",
          "h245.forwardLogicalChannelNumber", "h245.sessionID", "h245.ip4_network",
          "h245.tsapIdentifier", "h245.dynamicRTPPayloadType", "h245.protocolIdentifier",
          "h245.dataType", "h245.audioData", "h245.multiplexParameters"]


def tshark(path, *args):
    return subprocess.run(["tshark", "-r", path] + list(args), check=True, capture_output=True,
                          text=True).stdout


def shown_fields(path):
    """tshark's visible (not hidden) values of FIELDS per frame number, in packet order."""
    per_frame = {}
    root = ET.fromstring(tshark(path, "-Y", "h225 || h245", "-T", "pdml"))
    for packet in root.iter("packet"):
        number = None
        values = {}
        for field in packet.iter("field"):
            name = field.get("name")
            if name == "frame.number":
                number = field.get("show")
            if name in FIELDS and field.get("hide") != "yes":
                values.setdefault(name, []).append(field.get("show"))
        per_frame[number] = {k: "|".join(v) for k, v in values.items()}
    return per_frame


def uuie_of(q931):
    """The H323-UserInformation octets of a Q.931 message, or None."""
    if len(q931) < 5 or q931[0] != 8:
        return None
    pos = 2 + (q931[1] & 0x0F) + 1
    while pos < len(q931):
        ident = q931[pos]
        if ident & 0x80:
            pos += 1
            continue
        if ident == 0x7E:
            if pos + 4 > len(q931):
                return None
            length = (q931[pos + 1] << 8) | q931[pos + 2]
            return q931[pos + 4:pos + 3 + length]
        if pos + 2 > len(q931):
            return None
        pos += 2 + q931[pos + 1]
    return None


def main():
    shared, out = sys.argv[1], sys.argv[2]
    messages, expected = [], []
    for capture in CAPTURES:
        path = os.path.join(shared, capture)
        tag = capture.split("__")[1].split(".")[0]
        shown = shown_fields(path)
        rows = tshark(path, "-Y", "h225 || h245", "-T", "fields", "-e", "frame.number",
                      "-e", "udp.payload", "-e", "tcp.reassembled.data", "-e", "tcp.payload",
                      "-e", "tcp.dstport", "-e", "tcp.srcport")
        for row in rows.splitlines():
            cols = row.split("\t")
            frame, udp, reassembled, tcp = cols[0], cols[1], cols[2], cols[3]
            values = shown.get(frame, {})
            ident = "%s:%s" % (tag, frame)
            found = []
            if udp:
                found.append(("ras", udp))
            else:
                data = bytes.fromhex((reassembled or tcp).replace(":", ""))
                ports = {cols[4], cols[5]}
                pos = 0
                while pos + 4 <= len(data) and data[pos] == 3:
                    length = (data[pos + 2] << 8) | data[pos + 3]
                    payload = data[pos + 4:pos + length]
                    pos += length
                    if len(payload) <= 1:
                        continue  # keep-alive
                    if "1720" in ports:
                        uuie = uuie_of(payload)
                        if uuie:
                            found.append(("uuie", uuie.hex()))
                    else:
                        found.append(("h245", payload.hex()))
            for n, (pdu, hexdata) in enumerate(found):
                messages.append("%s#%d\t%s\t%s" % (ident, n + 1, pdu, hexdata))
            if found:
                for field in FIELDS:
                    if values.get(field):
                        expected.append("%s\t%s\t%s" % (ident, field, values[field]))
    with open(os.path.join(out, "messages.txt"), "w") as f:
        f.write("\n".join(messages) + "\n")
    with open(os.path.join(out, "expected.txt"), "w") as f:
        f.write("\n".join(expected) + "\n")


if __name__ == "__main__":
    main()
