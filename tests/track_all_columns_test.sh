#!/bin/sh
# scripts/track-all: options among and after the clips, "--", bad usage; the
# motion columns of summary.csv (present only when a clip wrote motion.json,
# null and broken files as empty fields, stale files cleared); and the page
# index.html that track-page writes from the summary and the clip folders,
# also into a folder whose path holds a backslash.
#
#   sh tests/track_all_columns_test.sh BUILD_DIR SOURCE_DIR
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
track_all=$source_dir/scripts/track-all
track_page=$source_dir/scripts/track-page
make_clip=$build_dir/tools/make-sample-clip

work=$(mktemp -d "${TMPDIR:-/tmp}/track_all_columns_test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() {
    printf 'track_all_columns_test: FAILED: %s\n' "$1" >&2
    for log in "$work"/*.out "$work"/*.err; do
        [ -f "$log" ] || continue
        printf -- '--- %s\n' "${log##*/}" >&2
        cat "$log" >&2
    done
    exit 1
}

# Runs track-all in $work with $path first on PATH; $1 names the run's logs;
# sets `status`.
path=$build_dir/app
run_track_all() {
    log=$1
    shift
    status=0
    (cd "$work" && LC_ALL=C PATH="$path:$PATH" sh "$track_all" "$@") \
        >"$work/$log.out" 2>"$work/$log.err" || status=$?
}

summary_line() {
    sed -n "$1p" "$work/out/summary.csv"
}

# The report's four numbers of clip folder $1 as CSV fields.
numbers() {
    tr '\t' ',' <"$work/out/$1/TrackOutput.txt"
}

mkdir "$work/clips"
"$make_clip" "$work/clips/throw.avi" width=160 height=120 frames=20 >/dev/null
"$make_clip" "$work/clips/noscale.avi" width=160 height=120 frames=20 slope=-0.15 >/dev/null
"$make_clip" "$work/clips/garbled.avi" width=160 height=120 frames=20 slope=0.2 >/dev/null
"$make_clip" "$work/clips/plain.avi" width=160 height=120 frames=20 intercept=40 >/dev/null
# Fixed bytes that no demuxer takes: random ones are, once in a long while, probed as a stream.
yes "not a video" | head -c 4096 >"$work/clips/broken.avi"
printf 'debug=true\n' >"$work/settings.txt"

# --- Usage: options after the clips, attached values, "--", bad options.
# A clip whose name starts with "-" is a clip only after "--".
cp "$work/clips/plain.avi" "$work/-x.avi"
run_track_all dash -o out -x.avi
[ "$status" -eq 2 ] || fail "an unknown option -x.avi gave status $status, expected 2"
grep -q 'unknown option -x.avi' "$work/dash.err" || fail "no message for the unknown option"
run_track_all missing clips/plain.avi -o
[ "$status" -eq 2 ] || fail "-o without a value gave status $status, expected 2"
grep -q 'option -o needs a value' "$work/missing.err" || fail "no message for -o without a value"
[ ! -e "$work/out" ] || fail "a run with bad usage made the output folder"

run_track_all after clips/plain.avi -s settings.txt -oout -j 2 -- -x.avi
[ "$status" -eq 0 ] || fail "options after the clips and a clip after -- gave status $status, expected 0"
[ -f "$work/out/plain.avi/points.csv" ] || fail "-s after the clips was not used (no debug points.csv)"
[ -f "$work/out/-x.avi/TrackOutput.txt" ] || fail "the clip after -- was not tracked"
[ "$(summary_line 1)" = "clip,status,slope,intercept,r_squared,speed" ] ||
    fail "a run without motion.json does not keep the six-column header: $(summary_line 1)"
[ "$(summary_line 3)" = "-x.avi,0,$(numbers -x.avi)" ] || fail "summary row of the clip after --: $(summary_line 3)"
rm -rf "$work/out"

# --- Motion columns. A tracker on PATH that runs the real one and then leaves
# a motion.json of the shape the motion analysis writes: numbers, nulls, a
# file cut short, none.
mkdir "$work/bin"
cat >"$work/bin/ball-tracker" <<EOF
#!/bin/sh
"$build_dir/app/ball-tracker" "\$@" && status=0 || status=\$?
case \$1 in
    *throw.avi) printf '{"launch_speed_m_s": 4.25, "launch_angle_deg": 37.5, "gravity_m_s2": 9.79, "points": 14}\n' >motion.json ;;
    *noscale.avi) printf '{"launch_speed_m_s": null, "launch_angle_deg": -12.25, "gravity_m_s2": null}\n' >motion.json ;;
    *garbled.avi) printf '{"launch_speed_m_s": 4.2,' >motion.json ;;
esac
exit "\$status"
EOF
chmod +x "$work/bin/ball-tracker"
path=$work/bin

odd_name="it's, \"odd\" \$(false);*.avi"
mkdir "$work/odd"
cp "$work/clips/plain.avi" "$work/odd/$odd_name"
run_track_all motion clips "odd/$odd_name" -o out
[ "$status" -eq 1 ] || fail "the motion run with a broken clip gave status $status, expected 1"
header="clip,status,slope,intercept,r_squared,speed,launch_speed_m_s,launch_angle_deg,gravity_m_s2"
[ "$(summary_line 1)" = "$header" ] || fail "motion header is '$(summary_line 1)'"
for expected in \
    "broken.avi,255,,,,,,," \
    "garbled.avi,0,$(numbers garbled.avi),,," \
    "noscale.avi,0,$(numbers noscale.avi),,-12.25," \
    "plain.avi,0,$(numbers plain.avi),,," \
    "throw.avi,0,$(numbers throw.avi),4.25,37.5,9.79" \
    "\"it's, \"\"odd\"\" \$(false);*.avi\",0,$(numbers "$odd_name"),,,"; do
    grep -q -F -x -e "$expected" "$work/out/summary.csv" || fail "summary.csv has no row '$expected'"
done
[ "$(wc -l <"$work/out/summary.csv")" -eq 7 ] || fail "the motion summary does not have six rows"

# --- The page: one row per clip, in summary order, failed clips marked, names
# escaped for HTML and percent-encoded in links, led by the motion figures with
# their units (only those some clip has), the report's columns after them.
page=$work/out/index.html
[ -s "$page" ] || fail "no index.html beside summary.csv"
rows=$(grep -o '<tr class="clip[^"]*" data-clip="[^"]*"' "$page" | sed 's/^<tr class="//; s/" data-clip="/|/; s/"$//')
expected_rows="clip failed|broken.avi
clip|garbled.avi
clip|noscale.avi
clip|plain.avi
clip|throw.avi
clip|it&#39;s, &quot;odd&quot; \$(false);*.avi"
[ "$rows" = "$expected_rows" ] || fail "page rows are
$rows
expected
$expected_rows"
grep -q '<td class="status" data-column="status" data-value="255">failed (255)</td>' "$page" ||
    fail "the broken clip is not shown as failed on the page"
odd_link="it%27s%2C%20%22odd%22%20%24%28false%29%3B%2A.avi"
grep -q "<img class=\"thumb\" src=\"$odd_link/ball_trail.png\"" "$page" ||
    fail "the odd clip's thumbnail link is not percent-encoded"
grep -q "<a href=\"$odd_link/tracker.log\">log</a>" "$page" || fail "the odd clip has no log link"
grep -q 'throw.avi/ball_trail.png' "$page" || fail "no thumbnail for throw.avi"
grep -q 'broken.avi/ball_trail.png' "$page" && fail "a thumbnail for the broken clip, which has no picture"
# The column keys of the page's headings, in order, on one line.
headings() {
    grep -o '<th class="sortable" data-column="[^"]*"' "$1" | sed 's/.*data-column="//; s/"$//' | tr '\n' ' '
}
expected="clip status points launch_speed launch_angle gravity slope intercept r_squared speed "
[ "$(headings "$page")" = "$expected" ] ||
    fail "the page's columns are '$(headings "$page")', expected '$expected'"
for cell in 'points" data-value="14">14<' 'launch_speed" data-value="4.25">4.25 m/s<' \
    'launch_angle" data-value="37.5">37.5&deg;<' 'gravity" data-value="9.79">9.79 m/s&sup2;<' \
    'launch_angle" data-value="-12.25">-12.25&deg;<'; do
    grep -q -F "<td class=\"number\" data-column=\"$cell/td>" "$page" ||
        fail "no cell '$cell' on the page: the motion figures are not shown with their units"
done
grep -q 'motion.json unreadable' "$page" || fail "the cut-short motion.json is not flagged on the page"
grep -q -e 'https\?:' -e '<link rel="stylesheet"' -e '<script src=' "$page" &&
    fail "the page refers to something outside the disk"

# The same run into a folder whose path holds a backslash (and "\t" after
# it): the same page, thumbnails, links and motion figures included.
run_track_all backslash clips "odd/$odd_name" -o 'run\today'
[ "$status" -eq 1 ] || fail "the run into a folder with a backslash gave status $status, expected 1"
cmp -s "$work/out/summary.csv" "$work/run\today/summary.csv" ||
    fail "the folder with a backslash has another summary.csv"
cmp -s "$page" "$work/run\today/index.html" || fail "the folder with a backslash has another page"

# Rebuilt by hand from the same folder: the same page.
cp "$page" "$work/page.first"
rm "$page"
sh "$track_page" "$work/out" >"$work/page.out" 2>"$work/page.err" || fail "track-page by hand failed"
cmp -s "$page" "$work/page.first" || fail "track-page by hand wrote another page than track-all"

# A missing clip folder (say, removed after the run) still gets its row.
rm -rf "$work/out/plain.avi"
sh "$track_page" "$work/out" >"$work/page.out" 2>"$work/page.err" || fail "track-page without a clip folder failed"
grep -q 'data-clip="plain.avi"' "$page" || fail "the row of a clip without folder is missing"

# --- Stale outputs of the motion run and of later outputs are cleared, so the
# next run without them has six columns again and no old files.
for file in motion.png ball_path.png track.csv ball_track.mp4 ball_track.avi; do
    : >"$work/out/throw.avi/$file"
done
path=$build_dir/app
run_track_all plain clips -o out
[ "$status" -eq 1 ] || fail "the run without motion gave status $status, expected 1"
[ "$(summary_line 1)" = "clip,status,slope,intercept,r_squared,speed" ] ||
    fail "a stale motion.json kept the motion columns: $(summary_line 1)"
for file in motion.json motion.png ball_path.png track.csv ball_track.mp4 ball_track.avi .track-all-status; do
    [ ! -e "$work/out/throw.avi/$file" ] || fail "$file of the run before was left in throw.avi"
done
grep -q 'throw.avi/ball_track.mp4' "$page" && fail "the page links a video that is gone"
expected="clip status slope intercept r_squared speed "
[ "$(headings "$page")" = "$expected" ] ||
    fail "a run without motion or track file has the page columns '$(headings "$page")', expected '$expected'"

# --- The real motion analysis: a thrown ball tracked with a scale. The three
# columns are the fields of the clip's own motion.json with six significant
# digits, like the report's numbers.
mkdir "$work/throws"
"$make_clip" "$work/throws/throw.avi" width=320 height=240 frames=30 path=ballistic >/dev/null
printf 'motion=true\nball diameter=0.22\n' >"$work/motion-settings.txt"
run_track_all real -o real -s motion-settings.txt throws
[ "$status" -eq 0 ] || fail "the run with motion analysis exited with $status"
json=$work/real/throw.avi/motion.json
[ -s "$json" ] || fail "the tracker wrote no motion.json with motion=true"
full=$(jq -r '[.launch_speed_m_s, .launch_angle_deg, .gravity_m_s2] | map(tostring) | join(",")' "$json")
case $full in *null*) fail "the thrown ball's motion.json has null figures: $full" ;; esac
figures=""
for key in launch_speed_m_s launch_angle_deg gravity_m_s2; do
    figures=$figures${figures:+,}$(LC_ALL=C printf '%.6g' "$(jq -r ".$key" "$json")")
done
[ "$figures" != "$full" ] || fail "motion.json's figures $full have six digits already; nothing was rounded"
row=$(sed -n 2p "$work/real/summary.csv")
[ "$row" = "throw.avi,0,$(tr '\t' ',' <"$work/real/throw.avi/TrackOutput.txt"),$figures" ] ||
    fail "summary row '$row' does not end with motion.json's figures $figures"
gravity=$(LC_ALL=C printf '%.6g' "$(jq -r .gravity_m_s2 "$json")")
grep -q "data-column=\"gravity\" data-value=\"$gravity\">$gravity &plusmn; [0-9.e+-]* m/s&sup2;</td>" \
    "$work/real/index.html" || fail "the page does not show the measured gravity $gravity with its error and unit"
grep -q 'throw.avi/ball_path.png' "$work/real/index.html" || fail "the page has no ball_path.png thumbnail"

# --- Follow mode with the track file: points tracked, their share of the
# frames and their mean confidence come from track.csv, every frame where the
# ball was found.
printf 'tracking=follow\ntrack file=true\n' >"$work/follow-settings.txt"
run_track_all follow -o follow -s follow-settings.txt throws
[ "$status" -eq 0 ] || fail "the follow run exited with $status"
csv=$work/follow/throw.avi/track.csv
figures=$(awk -F, 'NR > 1 { frames++; if ($3 == 1) visible++ }
    END { printf "%d %.6g %.3g", visible, 100 * visible / frames, 100 * visible / frames }' "$csv")
set -- $figures
[ "$1" -gt 0 ] || fail "the follow run found the thrown ball on no frame"
for cell in "points\" data-value=\"$1\">$1<" "ball_share\" data-value=\"$2\">$3%<"; do
    grep -q -F "<td class=\"number\" data-column=\"$cell/td>" "$work/follow/index.html" ||
        fail "no cell '$cell' on the follow run's page, from its track.csv"
done
expected="clip status points ball_share confidence slope intercept r_squared speed "
[ "$(headings "$work/follow/index.html")" = "$expected" ] ||
    fail "the follow run's page has the columns '$(headings "$work/follow/index.html")', expected '$expected'"

echo "track_all_columns_test: all checks passed"
