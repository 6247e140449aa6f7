#!/usr/bin/env python3
"""Writes every SIP message of a capture as raw text, with tshark's reading of each one.

Usage: extract_messages.py CAPTURE NAME   (needs tshark; the tests read only the output)

NAME.msg holds one block per frame that carries SIP: a line "#### frame N bytes L", then the
L bytes of the transport payload exactly as captured (CR LF kept; for TCP, the reassembled
message when tshark reassembled one), then a newline.

NAME.expect.tsv holds, per frame, what tshark read: frame, request method (empty for a
response), status code (empty for a request), CSeq method, CSeq number, Call-ID, and the SDP
m= lines joined by '|'.
"""
import subprocess
import sys

FIELDS = ['frame.number', 'sip.Method', 'sip.Status-Code', 'sip.CSeq.method', 'sip.CSeq.seq',
          'sip.Call-ID', 'sdp.media', 'tcp.reassembled.data', 'tcp.payload', 'udp.payload']


def main():
    capture, name = sys.argv[1], sys.argv[2]
    command = ['tshark', '-r', capture, '-Y', 'sip', '-o', 'tcp.desegment_tcp_streams:TRUE',
               '-T', 'fields', '-E', 'aggregator=|']
    for field in FIELDS:
        command += ['-e', field]
    rows = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    with open(name + '.msg', 'wb') as messages, open(name + '.expect.tsv', 'w') as expect:
        expect.write('# frame\tmethod\tstatus\tcseq method\tcseq\tcall-id\tmedia\n')
        for row in rows.splitlines():
            values = (row.split('\t') + [''] * len(FIELDS))[:len(FIELDS)]
            frame, method, status, cseq_method, cseq, call_id, media = values[:7]
            payload = next((v for v in values[7:] if v), '')
            data = bytes.fromhex(payload.replace(':', '').split('|')[0])
            messages.write(b'#### frame %s bytes %d\n' % (frame.encode(), len(data)))
            messages.write(data + b'\n')
            expect.write('\t'.join([frame, method, status, cseq_method, cseq, call_id, media]) +
                         '\n')


main()
