#!/bin/sh
# The page's follow and motion figures from hand-written clip folders: the mean
# confidence of track.csv's frames with the ball, and motion.json's main flight;
# each left out, never invented, when the clip's files do not give it whole.
#
#   sh tests/track_page_figures_test.sh BUILD_DIR SOURCE_DIR
set -eu
. "$(dirname "$0")/support/script_test.sh"
script_test_init track_page_figures_test "$@"

out=$work/out
clip() {
    mkdir -p "$out/$1"
}
clip followed
printf 'frame,time,visible,x,y,width,height,segment,confidence,cx,cy,diameter\n0,0,0,,,,,,,,,\n1,0.04,1,10,20,8,8,0,0.5,,,\n2,0.08,1,12,21,8,8,0,1,,,\n' \
    >"$out/followed/track.csv"
printf '{"points":2,"frames":3,"main_flight":1,"flights":[{"first_frame":0,"last_frame":0,"points":1},{"first_frame":4,"last_frame":25,"points":22}]}\n' \
    >"$out/followed/motion.json"
# Classic columns only, a main flight that names no flight.
clip classic
printf 'frame,time,visible,x,y,width,height\n0,0,1,10,20,8,8\n' >"$out/classic/track.csv"
printf '{"points":1,"frames":1,"main_flight":3,"flights":[]}\n' >"$out/classic/motion.json"
# No ballistic flight: main_flight is null.
clip unballistic
printf '{"points":5,"frames":9,"main_flight":null,"flights":[{"first_frame":0,"last_frame":4,"points":5}]}\n' \
    >"$out/unballistic/motion.json"
printf 'clip,status,slope,intercept,r_squared,speed\nfollowed,0,1,2,0.5,3\nclassic,0,1,2,0.5,3\nunballistic,0,1,2,0.5,3\n' \
    >"$out/summary.csv"

sh "$source_dir/scripts/track-page" "$out" >"$work/page.out" 2>"$work/page.err" || fail "track-page failed"
page=$out/index.html

# The cells of one clip's row, one per line: "column value text".
cells() {
    awk -v clip="$1" '
        /<tr/ { row = "" }
        { row = row $0 "\n" }
        /<\/tr>/ { if (index(row, ">" clip "<")) printf "%s", row }
    ' "$page" | grep -o 'data-column="[a-z_]*" data-value="[^"]*">[^<]*' |
        sed 's/data-column="\([a-z_]*\)" data-value="\([^"]*\)">/\1 \2 /'
}

cells followed >"$work/followed.cells"
grep -qx 'confidence 0.75 0.75' "$work/followed.cells" ||
    fail "followed: mean confidence over the frames with the ball is not 0.75: $(cat "$work/followed.cells")"
grep -qx 'main_flight 22 22 points, frames 4-25' "$work/followed.cells" ||
    fail "followed: main flight is not flight 1 (22 points, frames 4-25): $(cat "$work/followed.cells")"
for name in classic unballistic; do
    cells "$name" >"$work/$name.cells"
    if grep -Eq '^(confidence|main_flight) [^ ]+ .' "$work/$name.cells"; then
        fail "$name: a confidence or main flight shown that its files do not give: $(cat "$work/$name.cells")"
    fi
done
grep -q '>mean confidence<' "$page" || fail "no mean confidence heading"
grep -q '>main flight<' "$page" || fail "no main flight heading"
echo "track_page_figures_test: passed"
