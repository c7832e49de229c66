#!/bin/sh
# scripts/track-all --slurm on a one-node Slurm cluster of its own: munged
# with a throw-away key, slurmctld and slurmd in the foreground on free ports
# with a private slurm.conf (MaxArraySize 3, so five clips take two arrays),
# state and spool in a temporary folder. The cluster keeps no accounting, so
# the task's record in its clip folder and squeue's states are what tell a
# task Slurm ended from a clip the tracker failed on. Checked against a local
# run of the same clips:
#   (1) a task cancelled with scancel and one whose step is killed are run
#       again, the broken clip is not, and the summary is the local one;
#       so are the tasks of a node set down under them; a task cancelled on
#       each of its 3 tries is not submitted a fourth time;
#   (2) --no-wait, a task cancelled meanwhile, then --collect, with -j,
#       --sbatch and an SBATCH_* variable reaching the jobs;
#   (3) a Ctrl-C cancels the run's own jobs, no other, and nothing is retried.
# A cluster that cannot start is a failure, not a skip.
#
#   sh tests/track_all_slurm_test.sh BUILD_DIR SOURCE_DIR
set -eu

. "$(dirname "$0")/support/script_test.sh"
script_test_cleanup=stop_cluster
script_test_init track_all_slurm_test "$@"

munged_pid=""
slurmctld_pid=""
slurmd_pid=""
# Ends a track-all still running, the test's jobs, then the daemons, each
# by its own process id.
stop_cluster() {
    if [ -n "${run_pid:-}" ]; then
        kill "$run_pid" 2>/dev/null || :
        wait "$run_pid" 2>/dev/null || :
    fi
    if [ -n "$slurmctld_pid" ] && kill -0 "$slurmctld_pid" 2>/dev/null; then
        jobs_left=$(squeue -h --me -o %A 2>/dev/null) || jobs_left=""
        # shellcheck disable=SC2086
        [ -z "$jobs_left" ] || scancel --quiet $jobs_left 2>/dev/null || :
        tries=0
        while [ "$tries" -lt 50 ] && [ -n "$(squeue -h --me -o %A 2>/dev/null)" ]; do
            sleep 0.2
            tries=$((tries + 1))
        done
    fi
    for pid in "$slurmd_pid" "$slurmctld_pid" "$munged_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || :
        wait "$pid" 2>/dev/null || :
    done
}

# --- The cluster.
[ "$(id -u)" -eq 0 ] || fail "the test cluster runs as root (slurmd starts jobs as their user); run as root"
for command in munged slurmctld slurmd sbatch squeue scancel scontrol; do
    command -v "$command" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin:/sbin
    command -v "$command" >/dev/null 2>&1 ||
        fail "no $command (Debian packages munge, slurmctld, slurmd, slurm-client; scripts/install-deps installs them)"
done

head -c 1024 /dev/urandom >"$work/munge.key"
chmod 600 "$work/munge.key"
# --force: the key and socket live below a world-writable folder.
munged -F --force --key-file="$work/munge.key" --socket="$work/munge.socket" \
    --pid-file="$work/munged.pid" --seed-file="$work/munged.seed" >"$work/munged.log" 2>&1 &
munged_pid=$!
tries=0
until [ -S "$work/munge.socket" ]; do
    kill -0 "$munged_pid" 2>/dev/null || fail "munged did not start; see munged.log"
    [ "$tries" -lt 100 ] || fail "munged made no socket in 10 s"
    sleep 0.1
    tries=$((tries + 1))
done

host=$(uname -n)
host=${host%%.*}
mkdir "$work/state" "$work/spool"
# Writes the configuration for controller port $1 and node port $2. Arrays
# of at most 3 tasks; a short kill wait and a scheduler that runs at once
# keep the test fast.
write_config() {
    cat >"$work/slurm.conf" <<EOF
ClusterName=trackall
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$1
SlurmdPort=$2
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0,sched_interval=1
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=2
MaxArraySize=3
NodeName=node1 NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
}
export SLURM_CONF="$work/slurm.conf"

# A random port may be taken: then a daemon exits, and other ports are tried.
ready=""
for attempt in 1 2 3 4 5; do
    write_config "$(random_port)" "$(random_port)"
    slurmctld -D -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 &
    slurmctld_pid=$!
    slurmd -D -N node1 -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 &
    slurmd_pid=$!
    tries=0
    while [ "$tries" -lt 100 ]; do
        if scontrol show node node1 2>/dev/null | grep -q 'State=IDLE'; then
            ready=1
            break
        fi
        kill -0 "$slurmctld_pid" 2>/dev/null && kill -0 "$slurmd_pid" 2>/dev/null || break
        sleep 0.2
        tries=$((tries + 1))
    done
    [ -z "$ready" ] || break
    stop_cluster
    slurmctld_pid=""
    slurmd_pid=""
    rm -rf "$work/state" "$work/spool"
    mkdir "$work/state" "$work/spool"
done
[ -n "$ready" ] || fail "the Slurm cluster did not start (see slurmctld.log, slurmd.log)"

# --- Clips, and the local run every Slurm run must match.
make_test_clips "$work/clips"
run_track_all local -o local clips
[ "$status" -eq 1 ] || fail "the local run exited with $status with a broken clip, expected 1"
[ "$(grep -c ',0,[^,]' "$work/local/summary.csv")" -eq 4 ] ||
    fail "the local run did not track the four good clips"

# A tracker that logs every call; the first call on a clip named in
# $work/hold sleeps, to be ended from outside, after leaving its task, its
# task script's process id and its own in $work/held/CLIP.
mkdir "$work/shim" "$work/hold" "$work/held"
cat >"$work/shim/ball-tracker" <<EOF
#!/bin/sh
clip=\${1##*/}
echo "\$clip" >>"$work/calls"
if [ -e "$work/hold/\$clip" ] && mkdir "$work/held/\$clip" 2>/dev/null; then
    echo "\${SLURM_ARRAY_JOB_ID}_\$SLURM_ARRAY_TASK_ID \$PPID \$\$" >"$work/held/\$clip/task.new"
    mv "$work/held/\$clip/task.new" "$work/held/\$clip/task"
    exec sleep 120
fi
exec "$build_dir/app/ball-tracker" "\$@"
EOF
chmod +x "$work/shim/ball-tracker"

# Holds the first calls on the clips named; clears the call log.
hold() {
    rm -rf "$work/hold" "$work/held" "$work/calls"
    mkdir "$work/hold" "$work/held"
    for clip do
        : >"$work/hold/$clip"
    done
}

# Waits until the held call on clip $1 runs; sets task, script_pid, sleep_pid.
wait_held() {
    tries=0
    until [ -f "$work/held/$1/task" ]; do
        [ "$tries" -lt 300 ] || fail "the task of $1 did not start in 30 s"
        sleep 0.1
        tries=$((tries + 1))
    done
    read -r task script_pid sleep_pid <"$work/held/$1/task"
}

# Tracker calls on clip $1 in the call log.
calls() {
    grep -c -F -x "$1" "$work/calls" || :
}

# Runs track-all as run_track_all does, with the holding tracker, in the
# background with SIGINT not ignored (as a shell leaves it for background
# commands), so that it can take a Ctrl-C; sets run_pid. wait_run waits for
# it and sets `status`.
run_pid=""
start_run() {
    log=$1
    shift
    (cd "$work" && LC_ALL=C PATH="$work/shim:$PATH" exec env --default-signal=INT sh "$track_all" "$@") \
        >"$work/$log.out" 2>"$work/$log.err" &
    run_pid=$!
}
wait_run() {
    tries=0
    while kill -0 "$run_pid" 2>/dev/null; do
        [ "$tries" -lt 600 ] || fail "track-all did not end in 60 s"
        sleep 0.1
        tries=$((tries + 1))
    done
    status=0
    wait "$run_pid" || status=$?
    run_pid=""
}

same_summary() {
    cmp -s "$work/local/summary.csv" "$work/$1/summary.csv" ||
        fail "$2: summary.csv differs from the local one: $(diff "$work/local/summary.csv" "$work/$1/summary.csv" || :)"
}

# --- (1) Tasks ended from outside are run again; the tracker's failure is not.
hold b.avi c.avi
start_run lost --slurm -o lost clips
wait_held c.avi
scancel "$task"
wait_held b.avi
# As when a node dies: the task script and the tracker go without a word.
kill -KILL "$script_pid" "$sleep_pid"
wait_run lost
[ "$status" -eq 1 ] || fail "the Slurm run exited with $status with a broken clip, expected 1 as the local run"
same_summary lost "with a cancelled and a killed task"
[ -s "$work/lost/index.html" ] || fail "no index.html after the Slurm run"
grep -q -x 'track-all: Slurm job [0-9]*: clips 1 to 3' "$work/lost.out" &&
    grep -q -x 'track-all: Slurm job [0-9]*: clips 4 to 5' "$work/lost.out" ||
    fail "five clips were not split into arrays of MaxArraySize 3"
grep -q -x 'track-all: c.avi was ended by Slurm (CANCELLED); submitted again, try 2 of 3' "$work/lost.err" ||
    fail "the cancelled task was not reported as submitted again"
grep -q -x 'track-all: b.avi was ended by Slurm (signal 9); submitted again, try 2 of 3' "$work/lost.err" ||
    fail "the killed task was not reported as submitted again"
for clip in b.avi c.avi; do
    [ "$(calls "$clip")" -eq 2 ] || fail "$clip was tracked $(calls "$clip") times, expected twice"
done
for clip in a.avi broken.avi "rally one.avi"; do
    [ "$(calls "$clip")" -eq 1 ] || fail "$clip was tracked $(calls "$clip") times, expected once"
done
! grep -q 'broken.avi was ended' "$work/lost.err" || fail "the tracker's own failure was taken for Slurm's"

# The node goes down under a held task: Slurm ends what ran there with
# NODE_FAIL and, the node being back, the tasks run again.
hold c.avi
start_run node-lost --slurm -o node-lost clips
wait_held c.avi
scontrol update nodename=node1 state=down reason=lost
tries=0
until scontrol show node node1 | grep -q 'State=IDLE\|State=MIXED\|State=ALLOCATED'; do
    [ "$tries" -lt 100 ] || fail "the node set down did not come back in 20 s"
    [ "$tries" -ne 10 ] || scontrol update nodename=node1 state=resume 2>/dev/null || :
    sleep 0.2
    tries=$((tries + 1))
done
wait_run node-lost
[ "$status" -eq 1 ] || fail "after a lost node track-all exited with $status, expected 1 as the local run"
same_summary node-lost "after a lost node"
grep -q -x 'track-all: c.avi was ended by Slurm (NODE_FAIL); submitted again, try 2 of 3' "$work/node-lost.err" ||
    fail "the task on the lost node was not reported as submitted again"

# Cancelled on every try: three tries, then the clip keeps its last status.
hold c.avi
start_run exhausted --slurm -o exhausted clips
for _ in 1 2 3; do
    wait_held c.avi
    rm -rf "$work/held/c.avi"
    scancel "$task"
done
wait_run exhausted
[ "$status" -eq 1 ] || fail "with a clip cancelled on every try track-all exited with $status, expected 1"
grep -q -x 'track-all: c.avi was ended by Slurm (CANCELLED) on each of 3 tries' "$work/exhausted.err" ||
    fail "the clip cancelled on every try was not reported so"
[ "$(calls c.avi)" -eq 3 ] || fail "c.avi was tracked $(calls c.avi) times when cancelled on every try, expected 3"
grep -q '^c\.avi,143,,,,$' "$work/exhausted/summary.csv" ||
    fail "the clip cancelled on every try does not show its last try's status"

# --- (2) Submit and return, a task cancelled meanwhile, then collect.
hold c.avi
# SBATCH_* variables reach sbatch: a time limit of 7 minutes.
export SBATCH_TIMELIMIT=7
start_run later --slurm --no-wait -j 2 --sbatch='--job-name=later' -o later clips
unset SBATCH_TIMELIMIT
wait_held c.avi
scancel "$task"
wait_run later
[ "$status" -eq 0 ] || fail "--no-wait exited with $status, expected 0"
[ ! -e "$work/later/summary.csv" ] || fail "--no-wait wrote a summary before the tasks ended"
job_ids=$(sed -n 's/^track-all: Slurm job \([0-9]*\): clips .*/\1/p' "$work/later.out")
[ "$(echo "$job_ids" | wc -w)" -eq 2 ] || fail "--no-wait did not print the two job ids"
for job in $job_ids; do
    details=$(scontrol show job "$job")
    for expected in JobName=later ArrayTaskThrottle=2 TimeLimit=00:07:00; do
        case $details in
            *" $expected"*) ;;
            *) fail "job $job lacks $expected: $details" ;;
        esac
    done
done
run_track_all collected --collect later
[ "$status" -eq 1 ] || fail "--collect exited with $status, expected 1 as the local run"
same_summary later "after --no-wait and --collect"
[ -s "$work/later/index.html" ] || fail "no index.html after --collect"
grep -q -x 'track-all: c.avi was ended by Slurm (CANCELLED); submitted again, try 2 of 3' "$work/collected.err" ||
    fail "--collect did not submit again the task cancelled after --no-wait"
[ "$(calls c.avi)" -eq 2 ] || fail "c.avi was tracked $(calls c.avi) times over --no-wait and --collect, expected twice"

# --- (3) A Ctrl-C cancels the run's own jobs only; nothing is retried.
other=$(sbatch --parsable --output=/dev/null --job-name=other --wrap 'sleep 60')
hold c.avi
start_run interrupted --slurm -o interrupted clips
wait_held c.avi
kill -INT "$run_pid"
wait_run interrupted
[ "$status" -eq 130 ] || fail "after a Ctrl-C track-all exited with $status, expected 130"
grep -q '^track-all: cancelled Slurm jobs ' "$work/interrupted.err" || fail "the Ctrl-C did not cancel the jobs"
case $(squeue -h -j "$other" -o %T) in
    PENDING | RUNNING) ;;
    *) fail "the Ctrl-C cancelled a job not of its run: $(squeue -h -t all -j "$other" -o %T)" ;;
esac
run_track_all interrupted-collected --collect interrupted
[ "$status" -eq 1 ] || fail "--collect after a Ctrl-C exited with $status, expected 1"
! grep -q 'submitted again' "$work/interrupted-collected.err" || fail "a task cancelled by the Ctrl-C was submitted again"
grep -q '^c\.avi,143,,,,$' "$work/interrupted/summary.csv" ||
    fail "the clip cancelled by the Ctrl-C does not show its signal's status"
[ "$(calls c.avi)" -eq 1 ] || fail "c.avi was tracked again after the Ctrl-C"
[ "$(wc -l <"$work/interrupted/summary.csv")" -eq $((clip_count + 1)) ] ||
    fail "the summary after a Ctrl-C does not have a row per clip"

# --- Usage errors.
run_track_all no-run --collect clips
[ "$status" -eq 2 ] || fail "--collect of a folder with no Slurm run exited with $status, expected 2"
run_track_all no-slurm --no-wait clips
[ "$status" -eq 2 ] || fail "--no-wait without --slurm exited with $status, expected 2"

echo "track_all_slurm_test: all checks passed"
