#!/bin/sh
# "annotated video" end to end, checked with ffprobe (Debian package ffmpeg):
# the codec, the frame count (one frame per processed frame, as track.csv
# counts them), the size and the clip's frame rate; the same console and
# outputs otherwise; values other than exactly "true" write nothing; a video
# that cannot be put in place is skipped without a word.
#
#   sh tests/annotated_video_file_test.sh BUILD_DIR SOURCE_DIR
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
tracker=$build_dir/app/ball-tracker
make_clip=$build_dir/tools/make-sample-clip

work=$(mktemp -d "${TMPDIR:-/tmp}/annotated_video_file_test.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() {
    printf 'annotated_video_file_test: FAILED: %s\n' "$1" >&2
    exit 1
}

command -v ffprobe >/dev/null 2>&1 || fail "no ffprobe (scripts/install-deps installs ffmpeg)"

# Runs the tracker on clip $2 in a fresh folder $1 with the settings lines $3.
run() {
    rm -rf "$work/$1"
    mkdir "$work/$1"
    printf '%b' "$3" >"$work/$1/tracker config.txt"
    status=0
    (cd "$work/$1" && "$tracker" "$2" >stdout 2>stderr) || status=$?
}

# Sets `probed` to the video stream of file $1 as KEY=VALUE lines: codec_name,
# width, height, r_frame_rate, nb_read_frames (frames counted by decoding them).
probe() {
    probed=$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames \
        -of default=noprint_wrappers=1 "$1") || fail "ffprobe cannot read $1"
}

# One field of the last probe.
field() {
    printf '%s\n' "$probed" | sed -n "s/^$1=//p"
}

# Processed frames: the rows of track.csv below its header.
processed() {
    echo $(($(wc -l <"$work/$1/track.csv") - 1))
}

# Files of folder $1 besides the console captures and the settings, hidden ones too.
outputs() {
    (cd "$work/$1" && ls -A | grep -v -x -e stdout -e stderr -e 'tracker config.txt')
}

"$make_clip" "$work/throw.mp4" width=320 height=240 frames=48 fps=12 codec=avc1 >/dev/null ||
    fail "make-sample-clip could not write an H.264 clip"
# A clip the tracker leaves early: the video stops where tracking stops.
"$make_clip" "$work/early.avi" width=320 height=240 frames=80 enter=5 exit=30 fps=20 >/dev/null
# Odd sizes: the video formats take even ones, so the writer drops the last column and row.
"$make_clip" "$work/odd.avi" width=161 height=121 frames=30 >/dev/null

# name | clip | width height | frame rate | further settings
for case in "throw|throw.mp4|320 240|12/1|" "early|early.avi|320 240|20/1|" "odd|odd.avi|160 120|25/1|" \
    "follow|throw.mp4|320 240|12/1|tracking=follow\n"; do
    name=${case%%|*}
    rest=${case#*|}
    clip=${rest%%|*}
    rest=${rest#*|}
    size=${rest%%|*}
    rest=${rest#*|}
    rate=${rest%%|*}
    more=${rest#*|}

    run "$name-plain" "$work/$clip" "track file=true\n$more"
    run "$name" "$work/$clip" "track file=true\nannotated video=true\n$more"
    [ "$status" -eq 0 ] || fail "$name: the run with annotated video exited with $status"
    video=$work/$name/ball_track.mp4
    [ -s "$video" ] || fail "$name: no ball_track.mp4"
    probe "$video"
    [ "$(field codec_name)" = h264 ] || fail "$name: codec $(field codec_name), expected h264"
    [ "$(field width) $(field height)" = "$size" ] ||
        fail "$name: size $(field width)x$(field height), expected $size"
    [ "$(field r_frame_rate)" = "$rate" ] || fail "$name: frame rate $(field r_frame_rate), expected the clip's $rate"
    frames=$(field nb_read_frames)
    [ "$frames" -eq "$(processed "$name")" ] ||
        fail "$name: $frames frames in the video, $(processed "$name") processed"
    # Everything else as without the key.
    for file in stdout stderr TrackOutput.txt ball_trail.png track.csv; do
        cmp -s "$work/$name/$file" "$work/$name-plain/$file" ||
            fail "$name: $file differs from the run without annotated video"
    done
    [ "$(outputs "$name" | LC_ALL=C sort)" = "$({ outputs "$name-plain"; echo ball_track.mp4; } | LC_ALL=C sort)" ] ||
        fail "$name: files $(outputs "$name" | tr '\n' ' ')beside the run without the key"
done
[ "$(processed early)" -lt 80 ] || fail "the early clip was read to its end; the stop case proves nothing"

# Only the exact word turns it on.
for value in True yes 1 'true '; do
    run "off" "$work/throw.mp4" "annotated video=$value\n"
    [ "$status" -eq 0 ] || fail "annotated video=$value: exit status $status"
    [ -z "$(outputs off | grep -v -x -e TrackOutput.txt -e ball_trail.png)" ] ||
        fail "annotated video=$value wrote $(outputs off | tr '\n' ' ')"
done

# A folder where the video should go: the video is skipped, the run is not.
mkdir -p "$work/blocked/ball_track.mp4"
status=0
(cd "$work/blocked" && printf 'annotated video=true\n' >'tracker config.txt' &&
    "$tracker" "$work/throw.mp4" >stdout 2>stderr) || status=$?
[ "$status" -eq 0 ] || fail "an annotated video that cannot be put in place changed the exit status to $status"
[ ! -s "$work/blocked/stderr" ] || fail "an annotated video that cannot be put in place printed: $(cat "$work/blocked/stderr")"
[ -s "$work/blocked/TrackOutput.txt" ] || fail "no report when the video could not be put in place"
[ -z "$(cd "$work/blocked" && ls -A | grep '^\.')" ] || fail "a temporary video was left behind"

echo "annotated_video_file_test: all checks passed"
