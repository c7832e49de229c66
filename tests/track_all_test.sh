#!/bin/sh
# scripts/track-all end to end: a folder of two good clips (one with a space
# in its name, one with an upper-case extension) plus a broken clip and a clip
# named index.html, with a settings file and two jobs; then a second run into the same output folder
# with two clips of one name and a name full of shell and CSV metacharacters.
#
#   sh tests/track_all_test.sh BUILD_DIR SOURCE_DIR
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
track_all=$source_dir/scripts/track-all
make_clip=$build_dir/tools/make-sample-clip

work=$(mktemp -d "${TMPDIR:-/tmp}/track_all_test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() {
    printf 'track_all_test: FAILED: %s\n' "$1" >&2
    for log in "$work"/run*.out "$work"/run*.err; do
        [ -f "$log" ] || continue
        printf -- '--- %s\n' "${log##*/}" >&2
        cat "$log" >&2
    done
    exit 1
}

# Runs track-all in $work with the fresh build first on PATH; sets `status`.
# LC_ALL=C fixes the order in which a folder's clips are listed.
run_track_all() {
    log=$1
    shift
    status=0
    (cd "$work" && LC_ALL=C PATH="$build_dir/app:$PATH" sh "$track_all" "$@") \
        >"$work/$log.out" 2>"$work/$log.err" || status=$?
}

# The summary row a clip folder must have: name field, status, then the four
# numbers of its TrackOutput.txt.
expected_row() {
    printf '%s,%s,%s\n' "$1" "$2" "$(tr '\t' ',' <"$work/out/$3/TrackOutput.txt")"
}

check_report() {
    report=$work/out/$1/TrackOutput.txt
    [ -f "$report" ] || fail "no TrackOutput.txt for \"$1\""
    awk -F '\t' 'NR == 1 && NF == 4 { for (i = 1; i <= 4; i++) if ($i !~ /^-?[0-9.e+-]+$/) exit 1; ok = 1 }
                 END { exit !(ok && NR == 1) }' "$report" ||
        fail "TrackOutput.txt of \"$1\" is not one line of four numbers: $(cat "$report")"
    [ -s "$work/out/$1/ball_trail.png" ] || fail "no ball_trail.png for \"$1\""
}

check_summary_line() {
    actual=$(sed -n "$1p" "$work/out/summary.csv")
    [ "$actual" = "$2" ] || fail "summary.csv line $1 is '$actual', expected '$2'"
}

# --- First run: two good clips in a folder, one broken clip by relative path.
mkdir "$work/clips"
"$make_clip" "$work/clips/plain.avi" width=160 height=120 frames=20
"$make_clip" "$work/clips/rally one.avi" width=160 height=120 frames=20 slope=-0.15
mv "$work/clips/rally one.avi" "$work/clips/rally one.AVI"
# Random bytes: no reader opens them, so the tracker ends with -1.
head -c 4096 /dev/urandom >"$work/broken.avi"
# A clip named like the page, in a fresh output folder: the page keeps its name.
cp "$work/clips/plain.avi" "$work/index.html"
printf '# debug mode makes the tracker say it read this file\ndebug=true\n' >"$work/settings.txt"

run_track_all run1 -o out -s settings.txt -j 2 clips broken.avi index.html

[ "$status" -eq 1 ] || fail "track-all exited with $status with a broken clip, expected 1"
for name in plain.avi "rally one.AVI"; do
    folder=$work/out/$name
    check_report "$name"
    cmp -s "$work/settings.txt" "$folder/tracker config.txt" ||
        fail "settings not copied to \"$name/tracker config.txt\""
    [ -f "$folder/points.csv" ] || fail "\"$name\" was not tracked with the copied settings (no points.csv)"
    grep -q '^enabling debug mode' "$folder/tracker.log" ||
        fail "the tracker's standard output is not in \"$name/tracker.log\""
done
cmp -s "$work/out/plain.avi/TrackOutput.txt" "$work/out/rally one.AVI/TrackOutput.txt" &&
    fail "the two clips gave the same report; the rows below could not tell them apart"
[ ! -e "$work/out/broken.avi/TrackOutput.txt" ] || fail "the broken clip has a TrackOutput.txt"
grep -q 'Error: Could not open or find the video!' "$work/out/broken.avi/tracker.log" ||
    fail "the tracker's error for the broken clip is not in its tracker.log"
# The ground-truth .csv files beside the clips are not clips.
[ ! -e "$work/out/plain.avi.csv" ] || fail "a non-video file of the folder was tracked"

[ "$(wc -l <"$work/out/summary.csv")" -eq 5 ] || fail "summary.csv does not have a header and four rows"
check_summary_line 1 "clip,status,slope,intercept,r_squared,speed"
check_summary_line 2 "$(expected_row plain.avi 0 plain.avi)"
check_summary_line 3 "$(expected_row "rally one.AVI" 0 "rally one.AVI")"
check_summary_line 4 "broken.avi,255,,,,"
check_summary_line 5 "$(expected_row index.html-2 0 index.html-2)"
[ -f "$work/out/index.html" ] && grep -q '<title>Tracked clips</title>' "$work/out/index.html" ||
    fail "the clip named index.html took the page's place"
grep -q -x -F "track-all: $work/index.html goes to out/index.html-2" "$work/run1.out" ||
    fail "no line saying where the clip named index.html went"

[ "$(grep -c '^track-all: finished ' "$work/run1.out")" -eq 4 ] ||
    fail "expected one progress line per clip on a non-terminal"
cr=$(printf '\r')
esc=$(printf '\033')
if grep -q "[$cr$esc]" "$work/run1.out" "$work/run1.err"; then
    fail "terminal control characters in output that is not a terminal"
fi

# --- Second run, same output folder, no settings: two clips named plain.avi,
# and a name with a quote, a comma, a space, $( ), ; and *.
mkdir "$work/other" "$work/odd"
cp "$work/clips/plain.avi" "$work/other/plain.avi"
odd_name="it's, \"odd\" \$(false);*.avi"
cp "$work/clips/rally one.AVI" "$work/odd/$odd_name"

run_track_all run2 -o out clips/plain.avi "$work/other/plain.avi" "odd/$odd_name"

[ "$status" -eq 0 ] || fail "track-all exited with $status when every clip succeeded, expected 0"
check_report plain.avi
check_report plain.avi-2
check_report "$odd_name"
[ ! -e "$work/out/plain.avi/tracker config.txt" ] ||
    fail "a run without -s left the settings of the run before in place"
[ ! -e "$work/out/plain.avi/points.csv" ] || fail "the points.csv of the run before was left in place"
[ ! -e "$work/out/plain.avi/debug_mask_0.png" ] ||
    fail "the debug snapshots of the run before were left in place"
[ "$(wc -l <"$work/out/summary.csv")" -eq 4 ] || fail "summary.csv of the second run does not have three rows"
check_summary_line 1 "clip,status,slope,intercept,r_squared,speed"
check_summary_line 2 "$(expected_row plain.avi 0 plain.avi)"
check_summary_line 3 "$(expected_row plain.avi-2 0 plain.avi-2)"
check_summary_line 4 "$(expected_row "\"it's, \"\"odd\"\" \$(false);*.avi\"" 0 "$odd_name")"

echo "track_all_test: all checks passed"
