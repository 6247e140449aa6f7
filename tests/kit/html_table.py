#!/usr/bin/env python3
"""Reads an HTML report with Python's HTML parser and prints its table, one line per row and
the cells' texts separated by TABs (whitespace runs made one blank, entities decoded). Exits 1
and names the fault when the page is not well formed as a table: a row or cell closed that was
not open, a cell outside a row, a row inside a row, or elements left open at the end.

Usage: html_table.py FILE
"""
import html.parser
import sys


class TableReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.rows = []
        self.cell = None
        self.faults = []

    def handle_starttag(self, tag, attrs):
        if tag in ("meta", "br", "p"):
            return
        if tag == "tr" and "tr" in self.stack:
            self.faults.append("a row opened inside a row (line %d)" % self.getpos()[0])
        if tag == "td" and (not self.stack or self.stack[-1] != "tr"):
            self.faults.append("a cell outside a row (line %d)" % self.getpos()[0])
        if tag == "body" and self.stack and self.stack[-1] == "head":
            self.stack.pop()  # the report's head section ends where its body begins
        self.stack.append(tag)
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = []

    def handle_endtag(self, tag):
        if tag in ("meta", "br", "p"):
            return
        if not self.stack or self.stack[-1] != tag:
            self.faults.append("</%s> closes %s (line %d)" %
                               (tag, self.stack[-1] if self.stack else "nothing", self.getpos()[0]))
            if tag in self.stack:
                while self.stack.pop() != tag:
                    pass
            return
        self.stack.pop()
        if tag == "td" and self.rows:
            self.rows[-1].append(" ".join("".join(self.cell).split()))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def main():
    with open(sys.argv[1], encoding="windows-1252", errors="replace") as f:
        text = f.read()
    reader = TableReader()
    reader.feed(text)
    reader.close()
    # The head section is never closed by the report format: only the table's parts count.
    left = [tag for tag in reader.stack if tag in ("table", "tr", "td")]
    if left:
        reader.faults.append("left open at the end: %s" % ", ".join(left))
    if reader.faults:
        print("\n".join(reader.faults), file=sys.stderr)
        return 1
    for row in reader.rows:
        print("\t".join(row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
