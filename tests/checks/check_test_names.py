#!/usr/bin/env python3
"""Checks that the names ctest gives the tests stay the same from build to build.

A test's name is how a run is compared with the one before it and how a failure is found
again: it must come from the test's source alone. GoogleTest prints a parameter it has no
printer for as its bytes, pointers and padding included, and a discovery that names tests by
their printed parameter then names them anew with every build. Every name must be made of
letters, digits and "_./-:<>" only, and hold no address.

Usage: check_test_names.py BUILD_DIR [CTEST]
"""

import re
import subprocess
import sys

NAME = re.compile(r"^[A-Za-z0-9_./:<>-]+$")
ADDRESS = re.compile(r"0x[0-9a-fA-F]{6,}")
LISTED = re.compile(r"^\s*Test\s+#\d+: (.*)$")


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    ctest = argv[2] if len(argv) == 3 else "ctest"
    listing = subprocess.run([ctest, "-N"], cwd=argv[1], capture_output=True, text=True,
                             errors="replace", check=True).stdout
    names = [m.group(1) for m in map(LISTED.match, listing.splitlines()) if m]
    if not names:
        print("check_test_names: ctest lists no tests")
        return 1
    bad = [n for n in names if not NAME.match(n) or ADDRESS.search(n)]
    for name in bad:
        print(f"unstable test name: {name}")
    print(f"check_test_names: {len(names)} names, {len(bad)} unstable")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
