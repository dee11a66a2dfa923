# The watch over one shell test, started by lib_test.sh in a session of its own, so that whatever ends
# the test's process tree (CTest kills it at its TIMEOUT) does not end the watch:
#   bash reap_test.sh TEST_PID WORK_FOLDER SECONDS GRACE
# When the test still runs after SECONDS (0: no limit), the watch notes it in the work folder and
# stops the test with SIGTERM: the test then reports its time limit with the wait that was running
# and what the user saw, and cleans up. A test that is still held by a long command GRACE seconds
# later gets SIGTERM for every process below it too. Once the test is gone, however it ended, every process
# that carries its mark (PARCELLA_TEST_MARK=WORK_FOLDER) in its environment is killed: a tmux server
# and the programs in its terminals, an X server, a Wine program. Wine's server and the prefix's own
# programs (started from C:\windows) are left: every test of the prefix shares them, and they end by
# themselves a few seconds after its last program. Then the work folder goes, with any file system
# mounted in it, unless PARCELLA_KEEP is set.
set -u
test_pid=$1
work=$2
limit=$3
grace=$4

# The process's start time, so that another process that gets the number later is not taken for it.
start_time() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- $stat
    echo "${20}"
}

# descendants PID: the processes below PID.
descendants() {
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { parent[$1] = $2 }
        END {
            for (pid in parent) {
                for (p = parent[pid]; p != "" && p > 1 && depth++ < 100; p = parent[p])
                    if (p == root) { print pid; break }
                depth = 0
            }
        }'
}

marked() {
    local environ pid command
    for environ in $(grep -lzx "PARCELLA_TEST_MARK=$work" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        case $(cat "/proc/$pid/comm" 2>/dev/null) in wineserver*) continue ;; esac
        command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
        case $command in
        [Cc]:\\[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\*) continue ;;
        esac
        echo "$pid"
    done
}

started=$(start_time "$test_pid") || exit 0
deadline=$((SECONDS + limit))
stage=0
while [ "$(start_time "$test_pid")" = "$started" ]; do
    if [ "$limit" -gt 0 ] && [ $stage = 0 ] && [ $SECONDS -ge $deadline ]; then
        : >"$work/.time-limit"
        kill -TERM "$test_pid" 2>/dev/null
        stage=1
    elif [ $stage = 1 ] && [ $SECONDS -ge $((deadline + grace)) ]; then
        # shellcheck disable=SC2046
        kill -TERM $(descendants "$test_pid") 2>/dev/null
        stage=2
    fi
    sleep 1
done

# Killed until none is left: a process may start another while it goes.
for _ in 1 2 3 4 5 6 7 8 9 10; do
    left=$(marked)
    [ -n "$left" ] || break
    # shellcheck disable=SC2086
    kill -KILL $left 2>/dev/null
    sleep 0.2
done

if [ -d "$work" ] && [ -z "${PARCELLA_KEEP:-}" ]; then
    awk -v work="$work" '$2 == work || index($2, work "/") == 1 { print $2 }' /proc/mounts | sort -r |
        while read -r mount; do umount -l "$mount"; done
    chmod -R u+rwx "$work" 2>/dev/null
    rm -rf --one-file-system "$work"
fi
