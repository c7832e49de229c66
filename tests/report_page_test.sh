#!/bin/sh
# The batch report page in a real browser: four generated clips (one broken,
# one whose name needs escaping in a URL, one with a carriage return in its
# name, one thrown) tracked with
# scripts/track-all with the motion analysis and the annotated video on, then
# OUT/index.html opened from the disk in headless Chromium by
# tests/browser/page_test.js. Its npm packages are installed from the
# committed lockfile into the build folder.
#
#   sh tests/report_page_test.sh BUILD_DIR SOURCE_DIR
# Chromium is $CHROMIUM, else "chromium" on PATH.
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
track_all=$source_dir/scripts/track-all
make_clip=$build_dir/tools/make-sample-clip

work=$(mktemp -d "${TMPDIR:-/tmp}/report_page_test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() {
    printf 'report_page_test: FAILED: %s\n' "$1" >&2
    for log in "$work"/*.out "$work"/*.err; do
        [ -f "$log" ] || continue
        printf -- '--- %s\n' "${log##*/}" >&2
        cat "$log" >&2
    done
    exit 1
}

command -v node >/dev/null 2>&1 || fail "no node (scripts/install-deps installs nodejs and npm)"
command -v npm >/dev/null 2>&1 || fail "no npm (scripts/install-deps installs nodejs and npm)"
if [ -z "${CHROMIUM:-}" ]; then
    command -v chromium >/dev/null 2>&1 ||
        fail "no chromium on PATH and CHROMIUM not set (scripts/install-deps installs chromium)"
fi

# The packages, once per lockfile: a changed lockfile installs afresh.
modules=$build_dir/browser-test
mkdir -p "$modules"
if ! cmp -s "$source_dir/tests/browser/package-lock.json" "$modules/package-lock.json" ||
    [ ! -d "$modules/node_modules/puppeteer-core" ]; then
    cp "$source_dir/tests/browser/package.json" "$source_dir/tests/browser/package-lock.json" "$modules/"
    (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error) >"$work/npm.out" 2>"$work/npm.err" ||
        fail "npm ci of the browser test's packages failed"
fi
cp "$source_dir/tests/browser/page_test.js" "$modules/page_test.js"

mkdir "$work/clips"
"$make_clip" "$work/clips/serve #1 ?.avi" width=160 height=120 frames=20 >/dev/null
"$make_clip" "$work/clips/throw.avi" width=160 height=120 frames=20 path=ballistic >/dev/null
# A carriage return, which HTML reads as a line feed unless it is escaped.
"$make_clip" "$work/clips/return.avi" width=160 height=120 frames=20 slope=-0.15 >/dev/null
mv "$work/clips/return.avi" "$work/clips/carriage$(printf '\r')return.avi"
# Fixed bytes that no demuxer takes: random ones are, once in a long while, probed as a stream.
yes "not a video" | head -c 4096 >"$work/clips/broken.avi"
# Every picture and link the page can show: ball_path.png, motion.png, the video.
printf 'motion=true\nannotated video=true\n' >"$work/settings.txt"

status=0
(cd "$work" && LC_ALL=C PATH="$build_dir/app:$PATH" sh "$track_all" -o out -s settings.txt clips) \
    >"$work/track-all.out" 2>"$work/track-all.err" || status=$?
[ "$status" -eq 1 ] || fail "track-all exited with $status with a broken clip, expected 1"
[ -s "$work/out/index.html" ] || fail "track-all wrote no index.html"
for file in ball_path.png motion.png ball_track.mp4; do
    [ -s "$work/out/throw.avi/$file" ] || fail "the thrown clip has no $file; the page cannot show it"
done

node "$modules/page_test.js" "$work/out" broken.avi >"$work/page_test.out" 2>"$work/page_test.err" ||
    fail "the page did not pass in the browser"
cat "$work/page_test.out"
echo "report_page_test: all checks passed"
