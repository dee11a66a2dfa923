#!/usr/bin/env bash
# parcella-explorer on keys set up with parcella-reg: which verbs apply to a file and which one is
# the default, how a command text is split into arguments (Windows rules), how %1 becomes the file's
# absolute path as one argument, and that a file name never reaches a shell. The programs started
# here are plain commands: printf prints each argument it gets in brackets, one per line.
source "$(dirname "${BASH_SOURCE[0]}")/lib_commands.sh" "$1"

export LANG=C.UTF-8
cd "$work"

reg() {
    "$bin/parcella-reg" "$@" >/dev/null || fail "parcella-reg $*"
}

# expect_refusal NAME MESSAGE COMMAND...: exit code 1, the message on standard error, nothing run.
expect_refusal() {
    local name=$1 message=$2 status=0
    shift 2
    "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
    [ $status -eq 1 ] || fail "$name: exit code $status, expected 1"
    grep -qF -- "$message" "$work/stderr" || fail "$name: no message \"$message\" in: $(cat "$work/stderr")"
    [ ! -s "$work/stdout" ] || fail "$name: something ran: $(cat "$work/stdout")"
}

# in_folder FOLDER COMMAND...: the command, run from that folder.
in_folder() {
    local folder=$1
    shift
    (cd "$folder" && "$@")
}

echo_verb() {
    reg add 'HKCR\*\shell\Echo' /ve /d 'Argumente zeigen' /f
    reg add 'HKCR\*\shell\Echo\command' /ve /d "$1" /f
}

# --- Splitting: each row is a command tail after the program and printf's format, then the
# arguments printf gets, separated by "~"; "@" stands for the file's absolute path.
FILE="$work/some file.bin"
: >"$FILE"
while IFS='|' read -r tail expected; do
    echo_verb "\"/usr/bin/printf\" \"[%s]\\n\" $tail"
    expected=${expected//@/$FILE}
    check expect_output "command tail <$tail>" "${expected//\~/$'\n'}" explorer --verb Echo "$FILE"
done <<'TABLE'
a b|[a]~[b]
"c d"   e|[c d]~[e]
a	b|[a]~[b]
a\"b|[a"b]
x\\"y z"|[x\y z]
p\q r\\|[p\q]~[r\\]
e\\\"f|[e\"f]
"say ""hi"""|[say "hi"]
a""b|[ab]
""|[]
"%1"|[@]
%1|[@]
x%1y "%1%1"|[x@y]~[@@]
"%2"|[%2]
TABLE

# The program's name runs to the closing quote, or to the first blank, with no backslash rules.
echo_verb '/usr/bin/printf [%s]\n "%1"'
check expect_output "unquoted program" "[$FILE]" explorer --verb Echo "$FILE"

# --- File names that a shell would read as commands are only names: one argument, unchanged.
mkdir -p "$work/x"
echo_verb '"/usr/bin/printf" "[%s]\n" "%1"'
for name in 'a"; rm -rf x; ".bin' '$(id).bin' '`id`;x.bin' "it's & <more> | 100%1.bin" ' lead and trail .bin '; do
    : >"$work/$name"
    check expect_output "file name <$name>" "[$work/$name]" explorer --verb Echo "$name"
done
check test -d "$work/x"

# A relative path is made absolute from the current folder.
mkdir -p "$work/sub dir"
: >"$work/sub dir/f.bin"
check expect_output "relative path" "[$work/sub dir/f.bin]" in_folder "$work/sub dir" explorer --verb Echo ./f.bin
check expect_output "path below" "[$work/sub dir/f.bin]" in_folder "$work" explorer --verb Echo "sub dir/f.bin"

# The started program's exit code is the answer.
echo_verb '"/bin/sh" "-c" "exit 7"'
check returns 7 explorer --verb Echo "$FILE"

# --- Verbs and the default verb of a file type.
reg add 'HKCR\*\shell\Echo\command' /ve /d '"/usr/bin/printf" "echo:%s\n" "%1"' /f
reg add 'HKCR\.demo' /ve /d 'DemoFile' /f
reg add 'HKCR\DemoFile' /ve /d 'Demo-Datei' /f
reg add 'HKCR\DemoFile\DefaultIcon' /ve /d '/opt/demo/icons,3' /f
reg add 'HKCR\DemoFile\shell\open' /ve /d 'Öffnen' /f
reg add 'HKCR\DemoFile\shell\open\command' /ve /d '"/usr/bin/printf" "open:%s\n" "%1"' /f
reg add 'HKCR\DemoFile\shell\Prüfen' /ve /d '&Prüfen' /f
reg add 'HKCR\DemoFile\shell\Prüfen\command' /ve /d '"/usr/bin/printf" "check:%s\n" "%1"' /f
reg add 'HKCR\DemoFile\shell\plain\command' /ve /d '"/usr/bin/printf" "plain:%s\n" "%1"' /f
DEMO="$work/f.DEMO"
: >"$DEMO"

# Without a default named, "open" is the default.
# Listed in the store's order (names without regard to case), the file type's before those of all
# files; a verb without a text shows its key name.
check expect_output "verbs, open by default" "* open	Öffnen
  plain	plain
  Prüfen	&Prüfen
  Echo	Argumente zeigen" explorer --verbs "$DEMO"
check expect_output "open by default" "open:$DEMO" explorer "$DEMO"

# The "shell" key's default value names the default verb, in any case.
reg add 'HKCR\DemoFile\shell' /ve /d 'PRÜFEN' /f
check expect_output "named default" "check:$DEMO" explorer "$DEMO"
marked_verbs() { explorer --verbs "$1" | grep -F '*'; }
check expect_output "named default marked" "* Prüfen	&Prüfen" marked_verbs "$DEMO"
check expect_output "verb by name" "plain:$DEMO" explorer --verb PLAIN "$DEMO"
check expect_output "verb for all files" "echo:$DEMO" explorer --verb Echo "$DEMO"
# The desktop entries' form: the key name's bytes, every one but letters, digits and "_" as "-" and
# two lower-case hex digits (0xFC is "ü" in the store).
check expect_output "encoded verb" "check:$DEMO" explorer --encoded-verb Pr-fcfen "$DEMO"
check expect_output "encoded verb of all files" "echo:$DEMO" explorer --encoded-verb Echo "$DEMO"

# Without "open", the first verb in the store's order is the default.
reg delete 'HKCR\DemoFile\shell' /ve /f
reg delete 'HKCR\DemoFile\shell\open\command' /f
reg delete 'HKCR\DemoFile\shell\open' /f
check expect_output "first verb" "plain:$DEMO" explorer "$DEMO"

check expect_output "icon" "file: /opt/demo/icons
index: 3" explorer --icon "$DEMO"
reg add 'HKCR\DemoFile\DefaultIcon' /ve /d '"/opt/demo dir/icon, file",-7' /f
check expect_output "quoted icon file, negative index" "file: /opt/demo dir/icon, file
index: -7" explorer --icon "$DEMO"

# A file without a type gets the verbs of all files only.
check expect_output "verbs without a type" "  Echo	Argumente zeigen" explorer --verbs "$FILE"

# --- What cannot be done: a clear message and exit code 1.
check expect_refusal "no such verb" 'no verb "Nope"' explorer --verb Nope "$DEMO"
check expect_refusal "a verb name reaching into another key" 'no verb' explorer --verb 'Echo\command' "$DEMO"
for code in Pr-FCfen Pr-fc Pr-f Pr-zzfen 'Prüfen' 'Pr%fcfen' Echo-5ccommand ''; do
    check expect_refusal "encoded verb <$code>" 'no verb' explorer --encoded-verb "$code" "$DEMO"
done
check expect_refusal "no file type" "no file type" explorer "$FILE"
check expect_refusal "no icon for a file without type" "no file type" explorer --icon "$FILE"
reg add 'HKCR\.orphan' /ve /d 'MissingType' /f
check expect_refusal "extension naming a missing type" "no file type" explorer "$work/x.orphan"
reg add 'HKCR\*\shell\Broken' /ve /d 'Ohne Befehl' /f
check expect_refusal "verb without a command" "has no command" explorer --verb Broken "$FILE"
reg add 'HKCR\*\shell\Missing\command' /ve /d '"/nonexistent/program" "%1"' /f
check expect_refusal "program that does not exist" "cannot start /nonexistent/program" explorer --verb Missing "$FILE"
check expect_refusal "usage" "usage" explorer --verb Echo

finish
