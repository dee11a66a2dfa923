# What a terminal of the end-to-end tests runs (see start in lib_tmux.sh):
#   sh run_in_terminal.sh RECORD PROGRAM ARGUMENT...
# The program's process id goes to RECORD.pid, the terminal's modes before and after it to
# RECORD.before and RECORD.after, its exit status to RECORD.status (written last); then the terminal
# is held open for reading. The names reach the program only as arguments.
record=$1
shift
stty -g >"$record.before" 2>/dev/null
sh -c 'echo $$ >"$0.pid"; exec "$@"' "$record" "$@"
status=$?
stty -g >"$record.after" 2>/dev/null
echo "$status" >"$record.status.new"
mv "$record.status.new" "$record.status"
exec sleep infinity
