# A virtual X display for the Windows programs under Wine, sourced by tools/test-all.sh,
# tests/wine/run-under-wine and lib_wine.sh.

# start_display: starts Xvfb on a display number that the X server picks itself (-displayfd), so two
# runs on one machine never take the same one (the abstract X sockets are shared across folders and
# mount namespaces), and exports DISPLAY once the server takes connections; display_pid is its
# process id. False, with the reason on standard error, when Xvfb ends or does not report within a
# minute. The caller ends it.
start_display() {
    local report number= i
    report=$(mktemp "${TMPDIR:-/tmp}/parcella-display-XXXXXX")
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$report" </dev/null >/dev/null 2>&1 &
    display_pid=$!
    for ((i = 0; i < 1200; i++)); do
        # The number is complete with its line end.
        if [ "$(wc -l <"$report")" -ge 1 ]; then
            number=$(cat "$report")
            break
        fi
        kill -0 "$display_pid" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$report"
    if [ -z "$number" ]; then
        echo "Xvfb reported no display number within a minute" >&2
        kill "$display_pid" 2>/dev/null
        return 1
    fi
    export DISPLAY=":$number"
}
