#!/bin/sh
# scripts/track-all on a terminal: parallel's progress bar instead of one line
# per finished clip, and the same summary as off a terminal. The terminal is a
# pseudo-terminal from `script` (util-linux).
#
#   sh tests/track_all_terminal_test.sh BUILD_DIR SOURCE_DIR
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
track_all=$source_dir/scripts/track-all
make_clip=$build_dir/tools/make-sample-clip

work=$(mktemp -d "${TMPDIR:-/tmp}/track_all_terminal_test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() {
    printf 'track_all_terminal_test: FAILED: %s\n' "$1" >&2
    for log in "$work"/*.out; do
        [ -f "$log" ] || continue
        printf -- '--- %s\n' "${log##*/}" >&2
        cat -v "$log" >&2
    done
    exit 1
}

command -v script >/dev/null 2>&1 || fail "no script (Debian package bsdutils)"

mkdir "$work/clips"
"$make_clip" "$work/clips/a.avi" width=160 height=120 frames=20 >/dev/null
"$make_clip" "$work/clips/b.avi" width=160 height=120 frames=20 slope=-0.15 >/dev/null
"$make_clip" "$work/clips/c.avi" width=160 height=120 frames=20 slope=0.2 >/dev/null

cat >"$work/run.sh" <<EOF
cd "$work" && LC_ALL=C PATH="$build_dir/app:\$PATH" sh "$track_all" -o "\$1" clips
EOF

status=0
sh "$work/run.sh" plain >"$work/plain.out" 2>&1 </dev/null || status=$?
[ "$status" -eq 0 ] || fail "track-all off a terminal exited with $status"
status=0
SHELL=/bin/sh script -q -e -c "sh '$work/run.sh' terminal" /dev/null >"$work/terminal.out" 2>&1 </dev/null ||
    status=$?
[ "$status" -eq 0 ] || fail "track-all on a terminal exited with $status"

grep -q '100% 3:0=' "$work/terminal.out" || fail "no progress bar reaching 100% of 3 clips on a terminal"
grep -q 'track-all: finished ' "$work/terminal.out" && fail "one line per clip on a terminal, expected the bar"
[ "$(grep -c '^track-all: finished ' "$work/plain.out")" -eq 3 ] ||
    fail "expected one line per clip off a terminal"
cmp -s "$work/plain/summary.csv" "$work/terminal/summary.csv" ||
    fail "summary.csv on a terminal differs from the one off it"

echo "track_all_terminal_test: all checks passed"
