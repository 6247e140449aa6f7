#!/usr/bin/env bash
# The release build (scripts/build --release) against the developer build: the profile and
# link-time optimisation must change how fast the analyzer runs, never what it finds. Every
# capture of the shared test data and of the project's own is replayed by both programs (plain
# and --figures, timing lines masked) and the outputs must be the same byte for byte; then the
# program tests of build/ run the release vantora itself (start-up, live calls from sipp, traps,
# reports, shut-down).
# Usage: tests/release/release-check.sh   (after scripts/build and scripts/build --release)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

for program in build/bench/replay build-release/bench/replay build-release/shell/vantora \
               build/tests/shell/shell_tests; do
    [ -x "$program" ] || { echo "release-check: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The shared captures (where they are found) and the project's own, timing lines masked.
bench/replay/replay-shared-captures --own "$work/build" build/bench/replay
bench/replay/replay-shared-captures --own "$work/release" build-release/bench/replay

if ! diff -r "$work/build" "$work/release" > "$work/differences"; then
    echo "release-check: the release build's replays differ from the developer build's:" >&2
    head -50 "$work/differences" >&2
    exit 1
fi
echo "release-check: $(ls "$work/build" | wc -l) replays the same in both builds"

cd build/tests/shell
VANTORA_SOURCE_DIR=$root VANTORA_PROGRAM_UNDER_TEST=$root/build-release/shell/vantora \
    ./shell_tests --gtest_filter='ProgramTest.*' --gtest_brief=1
