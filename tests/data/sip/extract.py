#!/usr/bin/env python3
"""Writes the header lines of every SIP message of a capture as a text fixture.

Usage: extract.py CAPTURE > NAME.txt   (needs tshark; the tests read only the output)

Each message is a block: a comment line "# frame N", the start line, then one line per header
line with folded continuation lines already joined and tabs turned into blanks, as the
message parser hands lines to the line classes. Blocks are separated by an empty line.
"""
import subprocess
import sys


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            n = text[i + 1]
            if n in 'rnt\\':
                out.append({'r': '\r', 'n': '\n', 't': '\t', '\\': '\\'}[n])
                i += 2
                continue
        out.append(c)
        i += 1
    return ''.join(out)


def logical_lines(header):
    lines = []
    for raw in header.split('\r\n'):
        raw = raw.replace('\t', ' ')
        if raw and raw[0] == ' ' and lines:
            lines[-1] += raw
        elif raw.strip():
            lines.append(raw.rstrip())
    return lines


def main():
    fields = subprocess.run(
        ['tshark', '-r', sys.argv[1], '-Y', 'sip', '-o', 'tcp.desegment_tcp_streams:TRUE',
         '-T', 'fields', '-E', 'occurrence=f', '-e', 'frame.number',
         '-e', 'sip.Request-Line', '-e', 'sip.Status-Line', '-e', 'sip.msg_hdr'],
        check=True, capture_output=True, text=True).stdout
    blocks = []
    for row in fields.splitlines():
        frame, request, status, header = (row.split('\t') + ['', '', '', ''])[:4]
        start = request or status
        if not start or not header:
            continue
        blocks.append('\n'.join(['# frame ' + frame, start] + logical_lines(unescape(header))))
    sys.stdout.write('\n\n'.join(blocks) + '\n')


main()
