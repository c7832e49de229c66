#!/bin/sh
# scripts/track-all over ssh logins, for real: an OpenSSH server on a free
# local port with throw-away host and user keys, then the same clips tracked
# (1) on this machine alone, (2) on the ssh login and this machine, and
# (3) on a dead login beside the working one. The summaries must be equal,
# (2) must show jobs on both logins and (3) must lose no clip. A server that
# cannot start is a failure, not a skip.
#
#   sh tests/track_all_ssh_test.sh BUILD_DIR SOURCE_DIR
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
track_all=$source_dir/scripts/track-all
make_clip=$build_dir/tools/make-sample-clip

work=$(mktemp -d "${TMPDIR:-/tmp}/track_all_ssh_test.XXXXXX")
sshd_pid=""
cleanup() {
    if [ -n "$sshd_pid" ]; then
        kill "$sshd_pid" 2>/dev/null || :
        wait "$sshd_pid" 2>/dev/null || :
    fi
    rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    printf 'track_all_ssh_test: FAILED: %s\n' "$1" >&2
    for log in "$work"/*.out "$work"/*.err "$work/sshd.log"; do
        [ -f "$log" ] || continue
        printf -- '--- %s\n' "${log##*/}" >&2
        cat "$log" >&2
    done
    exit 1
}

# --- The server: keys, configuration, a free port.
sshd=$(command -v sshd 2>/dev/null) || sshd=/usr/sbin/sshd
[ -x "$sshd" ] || fail "no sshd (Debian package openssh-server; scripts/install-deps installs it)"
command -v ssh-keygen >/dev/null 2>&1 || fail "no ssh-keygen (Debian package openssh-client)"
ssh-keygen -q -t ed25519 -N '' -C test-host -f "$work/host_key" || fail "could not make a host key"
ssh-keygen -q -t ed25519 -N '' -C test-user -f "$work/user_key" || fail "could not make a user key"
cp "$work/user_key.pub" "$work/authorized_keys"
chmod 600 "$work/host_key" "$work/user_key" "$work/authorized_keys"
user=$(id -un)

# The server refuses to start without its privilege separation folder, which
# a fresh machine may not have yet; only root can make it.
if [ ! -d /run/sshd ] && [ "$(id -u)" -eq 0 ]; then
    mkdir -p -m 0755 /run/sshd
fi

# Writes the configuration for port $1. The keys live in a temporary folder
# below a world-writable one, which the strict ownership checks refuse.
write_config() {
    cat >"$work/sshd_config" <<EOF
Port $1
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
StrictModes no
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
X11Forwarding no
AllowTcpForwarding no
PrintMotd no
EOF
}

random_port() {
    n=$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')
    echo $((20000 + n % 40000))
}

# A random port may be taken: then the server exits at once, and another
# port is tried.
port=""
for attempt in 1 2 3 4 5 6 7 8; do
    candidate=$(random_port)
    write_config "$candidate"
    "$sshd" -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
    sshd_pid=$!
    tries=0
    while [ "$tries" -lt 100 ]; do
        if grep -q 'Server listening' "$work/sshd.log"; then
            port=$candidate
            break
        fi
        kill -0 "$sshd_pid" 2>/dev/null || break
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -z "$port" ] || break
    kill "$sshd_pid" 2>/dev/null || :
    wait "$sshd_pid" 2>/dev/null || :
    sshd_pid=""
done
[ -n "$port" ] ||
    fail "the OpenSSH server did not start (it needs /run/sshd, made only by root, and a free port); see sshd.log"

ssh_options="-i $work/user_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
-o BatchMode=yes -o ConnectTimeout=10 -o LogLevel=ERROR"
login="ssh -p $port $ssh_options $user@localhost"
# Port 1 is privileged and has no listener here: a login that cannot connect.
dead_login="ssh -p 1 $ssh_options $user@localhost"

# shellcheck disable=SC2086
ssh -p "$port" $ssh_options "$user@localhost" true >"$work/login.out" 2>"$work/login.err" ||
    fail "the key login to the test server does not work"
# shellcheck disable=SC2086
if ssh -p 1 $ssh_options "$user@localhost" true >/dev/null 2>&1; then
    fail "the dead login connects; the lost-login case would prove nothing"
fi

# --- Clips: four that differ, one with a space in its name, and a broken one.
mkdir "$work/clips"
"$make_clip" "$work/clips/a.avi" width=160 height=120 frames=20 >/dev/null
"$make_clip" "$work/clips/b.avi" width=160 height=120 frames=20 slope=-0.15 >/dev/null
"$make_clip" "$work/clips/c.avi" width=160 height=120 frames=20 slope=0.2 >/dev/null
"$make_clip" "$work/clips/rally one.avi" width=160 height=120 frames=20 intercept=40 >/dev/null
# Fixed bytes that no demuxer takes: random ones are, once in a long while, probed as a stream.
yes "not a video" | head -c 4096 >"$work/clips/broken.avi"
clip_count=5

# Runs track-all in $work with the fresh build first on PATH; $1 names the
# run and its output folder, PARALLEL is $2; sets `status`.
# In a sanitizer build the tracker needs its sanitizer settings on the ssh login too
# (the leak suppressions among them); ssh does not pass the environment on.
sanitizer_env=""
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS OPENCV_VIDEOIO_PRIORITY_GPHOTO2; do
    if env | grep -q "^$name="; then
        sanitizer_env="$sanitizer_env --env $name"
    fi
done
run_track_all() {
    status=0
    parallel_options=$2
    [ -z "$parallel_options" ] || parallel_options="$parallel_options$sanitizer_env"
    (cd "$work" && LC_ALL=C PATH="$build_dir/app:$PATH" PARALLEL=$parallel_options sh "$track_all" -o "$1" clips) \
        >"$work/$1.out" 2>"$work/$1.err" || status=$?
}

# Jobs of run $1 that finished on login $2.
jobs_on() {
    grep -c -F -x -e "track-all: finished a.avi (status 0) on $2" \
        -e "track-all: finished b.avi (status 0) on $2" \
        -e "track-all: finished c.avi (status 0) on $2" \
        -e "track-all: finished rally one.avi (status 0) on $2" \
        -e "track-all: finished broken.avi (status 255) on $2" "$work/$1.out" || :
}

run_track_all local ""
[ "$status" -eq 1 ] || fail "the local run exited with $status with a broken clip, expected 1"
[ "$(wc -l <"$work/local/summary.csv")" -eq $((clip_count + 1)) ] ||
    fail "the local summary.csv does not have a row per clip"
[ "$(grep -c ',0,[^,]' "$work/local/summary.csv")" -eq 4 ] ||
    fail "the local run did not track the four good clips"

# --- Jobs on the ssh login and this machine, one at a time each.
run_track_all both "--sshlogin '1/$login,1/:'"
[ "$status" -eq 1 ] || fail "the run over ssh exited with $status, expected 1 as the local run"
cmp -s "$work/local/summary.csv" "$work/both/summary.csv" ||
    fail "summary.csv over ssh differs from the local one: $(diff "$work/local/summary.csv" "$work/both/summary.csv")"
on_ssh=$(jobs_on both "$login")
on_here=$(jobs_on both ":")
[ "$on_ssh" -ge 1 ] || fail "no job ran on the ssh login"
[ "$on_here" -ge 1 ] || fail "no job ran on this machine"
[ $((on_ssh + on_here)) -eq "$clip_count" ] ||
    fail "$on_ssh jobs on ssh and $on_here here, expected $clip_count in all"
[ -f "$work/both/index.html" ] || fail "no index.html after the run over ssh"

# --- A dead login beside the working one: every clip on the working one.
run_track_all lost "--sshlogin '1/$dead_login,1/$login'"
[ "$status" -eq 1 ] || fail "with a dead login track-all exited with $status, expected 1 as the local run"
cmp -s "$work/local/summary.csv" "$work/lost/summary.csv" ||
    fail "with a dead login summary.csv differs from the local one: $(diff "$work/local/summary.csv" "$work/lost/summary.csv")"
[ "$(jobs_on lost "$login")" -eq "$clip_count" ] ||
    fail "not every clip finished on the working login"
! grep -q 'did not run' "$work/lost.err" || fail "with a dead login a clip did not run"
# The broken clip's own failure is not retried: the tracker ran on it once.
[ "$(grep -c '^track-all: finished broken.avi ' "$work/lost.out")" -eq 1 ] ||
    fail "the broken clip was tracked more than once"

# --- Only the dead login: nothing runs, and the summary says so.
run_track_all none "--sshlogin '1/$dead_login'"
[ "$status" -eq 1 ] || fail "with only a dead login track-all exited with $status, expected 1"
[ "$(grep -c 'did not run' "$work/none.err")" -eq "$clip_count" ] ||
    fail "with only a dead login not every clip was reported as not run"
grep -q '^a\.avi,,,,,$' "$work/none/summary.csv" ||
    fail "a clip that never ran does not have an empty status in summary.csv"

echo "track_all_ssh_test: all checks passed"
