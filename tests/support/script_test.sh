# shellcheck shell=sh
# Shared set-up of the shell-level tests, sourced by them:
#   script_test_init NAME BUILD_DIR SOURCE_DIR
# sets build_dir, source_dir, track_all, make_clip and work (a temporary
# folder, removed at exit after the test's own clean-up, when it sets
# script_test_cleanup to the name of a function).

# Takes the test's name and its two arguments; makes the temporary folder.
script_test_init() {
    test_name=$1
    shift
    [ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
    build_dir=$(cd "$1" && pwd)
    source_dir=$(cd "$2" && pwd)
    track_all=$source_dir/scripts/track-all
    make_clip=$build_dir/tools/make-sample-clip
    work=$(mktemp -d "${TMPDIR:-/tmp}/$test_name.XXXXXX")
    script_test_cleanup=${script_test_cleanup:-}
    trap script_test_exit EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# Reports the failure with the test's logs ($work/*.out, *.err, *.log, the
# last lines of each) and exits 1.
fail() {
    printf '%s: FAILED: %s\n' "$test_name" "$1" >&2
    for log in "$work"/*.out "$work"/*.err "$work"/*.log; do
        [ -f "$log" ] || continue
        printf -- '--- %s\n' "${log##*/}" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

# A port number that is likely free; a caller whose server cannot bind it
# tries another.
random_port() {
    n=$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')
    echo $((20000 + n % 40000))
}

# Makes in folder $1 four short clips that track differently (one with a
# space in its name) and a broken one; sets clip_count.
make_test_clips() {
    mkdir -p "$1"
    "$make_clip" "$1/a.avi" width=160 height=120 frames=20 >/dev/null
    "$make_clip" "$1/b.avi" width=160 height=120 frames=20 slope=-0.15 >/dev/null
    "$make_clip" "$1/c.avi" width=160 height=120 frames=20 slope=0.2 >/dev/null
    "$make_clip" "$1/rally one.avi" width=160 height=120 frames=20 intercept=40 >/dev/null
    # Fixed bytes that no demuxer takes: random ones are, once in a long while, probed as a stream.
    yes "not a video" | head -c 4096 >"$1/broken.avi"
    clip_count=5
}

# Runs track-all in $work with arguments "$2"...; its output goes to
# $work/$1.out and $work/$1.err; sets `status`. LC_ALL=C fixes the order in
# which a folder's clips are listed; the fresh build comes first on PATH
# unless the caller's TRACKER_PATH names another folder.
run_track_all() {
    log=$1
    shift
    status=0
    (cd "$work" && LC_ALL=C PATH="${TRACKER_PATH:-$build_dir/app}:$PATH" sh "$track_all" "$@") \
        >"$work/$log.out" 2>"$work/$log.err" || status=$?
}

script_test_exit() {
    [ -z "$script_test_cleanup" ] || "$script_test_cleanup"
    rm -rf -- "$work"
}
