#!/usr/bin/env bash
# Runs the replay program (build/bench/replay) on small captures: whole files must give exit 0 and
# the frame count tshark gives; missing, foreign, empty and truncated files a non-zero exit with
# a reason on stderr. No figure of speed is checked.
# Usage: tests/bench/replay-program.sh REPLAY_PROGRAM SOURCE_DIR
set -uo pipefail
replay=$1
source_dir=$2
shared=${VANTORA_SHARED_DIR:-}
if [ -z "$shared" ]; then
    shared=$source_dir/../shared
    [ -d "$shared" ] || shared=$source_dir/../../shared
fi
testdata=$shared/testdata
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# tshark's frame count of a shared capture, and its IPv4 frames (the "ip" row under the link layer).
oracle_frames() { sed -n 's/^Number of packets: *//p' "$testdata/oracles/$1.txt"; }
oracle_ip() { sed -n 's/^  ip  *frames:\([0-9]*\).*/\1/p' "$testdata/oracles/$1.txt" | head -1; }

# A whole capture: exit 0, the frame lines, and the three list sections.
whole() {
    local name=$1 frames ip
    frames=$(oracle_frames "$name")
    ip=$(oracle_ip "$name")
    [ -n "$frames" ] && [ -n "$ip" ] || { fail "$name: no tshark figures"; return; }
    if ! "$replay" "$testdata/$name" > "$work/out" 2> "$work/err"; then
        fail "$name: exit $? ($(cat "$work/err"))"
        return
    fi
    grep -qx "Frames: $frames" "$work/out" || fail "$name: no line 'Frames: $frames'"
    grep -qx "Frames imported: $ip" "$work/out" || fail "$name: no line 'Frames imported: $ip'"
    grep -qx "Frames analyzed: $ip" "$work/out" || fail "$name: no line 'Frames analyzed: $ip'"
    grep -q "^Frames per second: [0-9]*$" "$work/out" || fail "$name: no frames per second"
    grep -q "^Frames per second to the last frame: [0-9]*$" "$work/out" ||
        fail "$name: no frames per second to the last frame"
    grep -q "^Peak memory: [1-9][0-9]* KiB$" "$work/out" || fail "$name: no peak memory"
    for section in calls registrations "media keys"; do
        grep -q "^# $section: [0-9]*$" "$work/out" || fail "$name: no '# $section' line"
    done
}

# A file the replay must refuse: exit 1 and the reason on stderr, no figures on stdout. Options
# for the replay may follow the reason.
refused() {
    local label=$1 file=$2 reason=$3 status
    shift 3
    "$replay" "$@" "$file" > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$label: exit $status, not 1"
    grep -q "$reason" "$work/err" || fail "$label: stderr lacks '$reason': $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$label: printed figures for a refused file"
}

whole wiki__sip-rtp-g711.pcap
whole wiki__aaa.pcap
whole ndpi__sccp_hw_conf_register.pcapng

# The H.323 call of the classic sample, found by its call signalling: its conference identifier,
# the caller and callee, and both RTP streams in the call (tshark: 236 and 229 packets), none
# of them rogue.
whole wiki__rtp_example.raw.pcap
if "$replay" "$testdata/wiki__rtp_example.raw.pcap" > "$work/out" 2> "$work/err"; then
    grep -q "^call	H.323	F8FDF93ECD9ED6119AB2000476222017	Connected	.*	10.1.3.143	10.1.6.18$" \
        "$work/out" || fail "rtp_example: no H.323 call line"
    grep -q "^stream	F8FDF93ECD9ED6119AB2000476222017	.*	10.1.3.143:5000	10.1.6.18:2006	0xDEE0EE8F	.*	236	0	" \
        "$work/out" || fail "rtp_example: the caller's stream is not the call's"
    grep -q "^stream	F8FDF93ECD9ED6119AB2000476222017	.*	10.1.6.18:2006	10.1.3.143:5000	0xF3CB2001	.*	229	1	" \
        "$work/out" || fail "rtp_example: the callee's stream is not the call's"
else
    fail "rtp_example: exit $? ($(cat "$work/err"))"
fi

# The bare libpcap loop beside the analyzer: the same frames, both rates and their ratio.
if "$replay" --figures --baseline "$testdata/wiki__sip-rtp-g711.pcap" > "$work/out" 2> "$work/err"; then
    frames=$(oracle_frames wiki__sip-rtp-g711.pcap)
    grep -qx "Bare read loop frames: $frames" "$work/out" ||
        fail "baseline: no line 'Bare read loop frames: $frames'"
    grep -q "^Bare read loop frames per second: [1-9][0-9]*$" "$work/out" ||
        fail "baseline: no bare loop rate"
    grep -q "^Analyzer share of the bare read loop: [0-9.]* %$" "$work/out" ||
        fail "baseline: no ratio"
    grep -q "^IP thread seconds: [0-9.]* user, [0-9.]* system$" "$work/out" ||
        fail "baseline: no IP thread time"
    grep -q "^Loader thread seconds: [0-9.]* user, [0-9.]* system$" "$work/out" ||
        fail "baseline: no loader thread time"
    grep -q "^Loader thread microseconds per frame: [0-9.]*$" "$work/out" ||
        fail "baseline: no loader time per frame"
    grep -qx "Calls announced: 2" "$work/out" || fail "baseline: no line 'Calls announced: 2'"
    grep -q "^Call set-ups per second to the last frame: [1-9][0-9]*$" "$work/out" ||
        fail "baseline: no set-up rate"
else
    fail "baseline: exit $? ($(cat "$work/err"))"
fi
"$replay" --figures "$testdata/wiki__sip-rtp-g711.pcap" > "$work/out" 2> "$work/err"
! grep -q "^Bare read loop" "$work/out" || fail "no baseline asked, yet its lines printed"

# A native recording of two frames.
if "$replay" --figures "$source_dir/tests/data/fuzz/vora_loader/two_records.Vora" > "$work/out" 2> "$work/err"; then
    grep -qx "Frames: 2" "$work/out" || fail "native: no line 'Frames: 2'"
    grep -q "^Format: native" "$work/out" || fail "native: format not named"
    ! grep -q "^# calls" "$work/out" || fail "native: --figures printed the lists"
else
    fail "native: exit $? ($(cat "$work/err"))"
fi

# Generated calls (all up at once), counted against the generator's truth; a call limit below
# them refuses the rest and says so.
if python3 "$source_dir/scripts/make-calls-pcap" -c 30 -a 30 -d 2 -p 60 "$work/calls.pcap" \
    > /dev/null 2> "$work/err"; then
    if "$replay" "$work/calls.pcap" > "$work/out" 2> "$work/err"; then
        python3 "$source_dir/scripts/make-calls-pcap" --check "$work/calls.pcap.truth" \
            "$work/out" > "$work/check" || fail "generated calls: $(cat "$work/check")"
        grep -qx "Calls refused by the limit: 0" "$work/out" || fail "generated calls: refused"
    else
        fail "generated calls: exit $? ($(cat "$work/err"))"
    fi
    if "$replay" --figures --max-calls 20 "$work/calls.pcap" > "$work/out" 2> "$work/err"; then
        grep -q "^Calls refused by the limit: [1-9]" "$work/out" ||
            fail "--max-calls 20: no call refused of 30 at once"
    else
        fail "--max-calls 20: exit $? ($(cat "$work/err"))"
    fi
else
    fail "make-calls-pcap: $(cat "$work/err")"
fi
# Calls of four packets each way, most of their frames signalling: every call and stream counted.
# A call shorter than one packet is refused by the generator.
if python3 "$source_dir/scripts/make-calls-pcap" -c 200 -a 100 -d 0.24 -p 60 "$work/short.pcap" \
    > /dev/null 2> "$work/err"; then
    grep -qx "frames 3400" "$work/short.pcap.truth" || fail "short calls: not 17 frames a call"
    if "$replay" "$work/short.pcap" > "$work/out" 2> "$work/err"; then
        python3 "$source_dir/scripts/make-calls-pcap" --check "$work/short.pcap.truth" \
            "$work/out" > "$work/check" || fail "short calls: $(cat "$work/check")"
    else
        fail "short calls: exit $? ($(cat "$work/err"))"
    fi
else
    fail "make-calls-pcap (short calls): $(cat "$work/err")"
fi
python3 "$source_dir/scripts/make-calls-pcap" -c 2 -d 0.05 -p 60 "$work/shorter.pcap" \
    > /dev/null 2>&1 && fail "make-calls-pcap: a call shorter than a packet accepted"
# More parties than the endpoint list holds (1,024 by default), few of them in a call at once:
# the oldest idle endpoints make room and leave their Endpoint Summary rows then, the others at
# the end. Every party of the 600 calls has exactly one row, with its one call.
if python3 "$source_dir/scripts/make-calls-pcap" -c 600 -a 40 -d 1 -p 60 "$work/parties.pcap" \
    > /dev/null 2> "$work/err"; then
    mkdir -p "$work/parties"
    if "$replay" --reports "$work/parties" --report-format 2 "$work/parties.pcap" \
        > "$work/out" 2> "$work/err"; then
        rows=$(tail -n +2 "$work/parties/Reports/EndpointSummary.txt" | tr -d '\r')
        count=$(printf '%s\n' "$rows" | grep -c .)
        unique=$(printf '%s\n' "$rows" | cut -f1 | sort -u | grep -cE '^(caller|callee)[0-9]+$')
        single=$(printf '%s\n' "$rows" | awk -F'\t' '$7 + $8 == 1' | grep -c .)
        [ "$count" = 1200 ] && [ "$unique" = 1200 ] && [ "$single" = 1200 ] ||
            fail "endpoints beyond the list's limit: $count rows, $unique parties, $single with one call"
    else
        fail "endpoints beyond the list's limit: exit $? ($(cat "$work/err"))"
    fi
else
    fail "make-calls-pcap (parties): $(cat "$work/err")"
fi

for bad in 0 -5 abc 12x 1000000000 ""; do
    "$replay" --max-calls "$bad" "$work/calls.pcap" > /dev/null 2>&1
    [ $? -eq 2 ] || fail "--max-calls '$bad': exit not 2"
done

printf 'this is not a capture\n' > "$work/text.pcap"
: > "$work/empty.pcap"
head -c 1000 "$testdata/wiki__sip-rtp-g711.pcap" > "$work/cut.pcap"
head -c 24 "$testdata/wiki__sip-rtp-g711.pcap" > "$work/header-only.pcap"
refused missing "$work/missing.pcap" "No such file"
refused folder "$work" "not a regular file"
refused text "$work/text.pcap" "not a libpcap, pcapng or native capture file"
refused empty "$work/empty.pcap" "empty"
refused cut "$work/cut.pcap" "truncated"
refused header-only "$work/header-only.pcap" "no frames"
refused native-baseline "$source_dir/tests/data/fuzz/vora_loader/two_records.Vora" \
    "libpcap and pcapng files only" --baseline
refused native-cut "$source_dir/tests/data/fuzz/vora_loader/truncated.Vora" "truncated"
# Frames, but IPv6 ones: said as such, not as an empty file.
refused ipv6 "$testdata/heplify__sip_ipv6_udp.pcap" "6 frames read, none IPv4"
# An 802.11 file (link type 105) of one 40-byte frame: refused by its link type's name.
{
    printf '\xd4\xc3\xb2\xa1\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\xff\xff\x00\x00\x69\x00\x00\x00'
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x28\x00\x00\x00\x28\x00\x00\x00'
    head -c 40 /dev/zero
} > "$work/wifi.pcap"
refused wifi "$work/wifi.pcap" "link type IEEE802_11 (105)"

"$replay" > /dev/null 2>&1
[ $? -eq 2 ] || fail "no argument: exit not 2"
"$replay" --bogus "$testdata/wiki__sip-rtp-g711.pcap" > /dev/null 2>&1
[ $? -eq 2 ] || fail "unknown option: exit not 2"

[ "$failures" -eq 0 ] && echo "replay program: all checks passed"
exit $((failures > 0))
