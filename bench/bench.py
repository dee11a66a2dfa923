#!/usr/bin/env python3
"""Whole-program benchmark: Cleaver and Mender against GNU split and cat on the same files.

Every tool runs as a user runs it, in alternating order, several times, each run starting with its
outputs removed. Cleaver and Mender run in a tmux terminal and are driven by keys. The clock starts
when the program is launched and stops when its summary box appears on the screen (the screen is
polled every 2 ms), so the time a box waits for a person's Enter is not counted; the keys themselves
(for the part size dialog) are sent as soon as the dialog is up, in one batch, and cost what their
handling costs. What the terminal itself adds (starting a tmux session, the shell and GNU time in it,
and the polling delay) is measured in the same run with a command that shows the awaited text at once,
and its median is taken off every program run. Before each run the disk's pending writes are flushed,
so no run pays for an earlier one's writeback. Peak resident memory comes from GNU time's %M for every
run.

Writes a Markdown table to stdout and to the file given with --out.
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_random_file(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path, "wb") as out:
        left = size
        while left:
            chunk = min(left, 16 << 20)
            out.write(os.urandom(chunk))
            left -= chunk


def remove_matching(folder, prefix):
    for name in os.listdir(folder):
        if name.startswith(prefix):
            os.remove(os.path.join(folder, name))


class Terminal:
    """One tmux session running one program; screen polling and key sending."""

    counter = 0

    def __init__(self, command, env):
        Terminal.counter += 1
        self.name = "parcella-bench-%d-%d" % (os.getpid(), Terminal.counter)
        env_args = []
        for key, value in env.items():
            env_args += ["-e", "%s=%s" % (key, value)]
        subprocess.run(["tmux", "new-session", "-d", "-s", self.name, "-x", "120", "-y", "40"]
                       + env_args + [command], check=True)

    def screen(self):
        result = subprocess.run(["tmux", "capture-pane", "-p", "-t", self.name],
                                capture_output=True, text=True)
        return result.stdout if result.returncode == 0 else None

    def wait_for(self, text, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            screen = self.screen()
            if screen is None:
                raise RuntimeError("program ended before showing %r" % text)
            if text in screen:
                return time.perf_counter()
            time.sleep(0.002)
        raise RuntimeError("timed out waiting for %r; screen:\n%s" % (text, self.screen()))

    def keys(self, *keys):
        subprocess.run(["tmux", "send-keys", "-t", self.name] + list(keys), check=True)

    def wait_gone(self, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if subprocess.run(["tmux", "has-session", "-t", self.name],
                              capture_output=True).returncode != 0:
                return
            time.sleep(0.01)
        subprocess.run(["tmux", "kill-session", "-t", self.name], capture_output=True)
        raise RuntimeError("program did not end")


def read_peak_kib(path):
    with open(path) as f:
        return int(f.read().split()[-1])


def settle():
    """Writes back what earlier runs left dirty, so that no run pays for another's writes."""
    os.sync()


def terminal_latency(samples=9):
    """Median seconds from launching a command in a terminal until its text shows, for a command that
    shows it at once, started the way the programs are started."""
    seconds = []
    for _ in range(samples):
        memory = tempfile.mktemp(prefix="parcella-bench-mem-")
        start = time.perf_counter()
        terminal = Terminal("/usr/bin/time -f %%M -o %s sh -c 'echo Zusammenfassung; read x'" % memory, {})
        seconds.append(terminal.wait_for("Zusammenfassung", 10) - start)
        terminal.keys("Enter")
        terminal.wait_gone(10)
        os.remove(memory)
    return statistics.median(seconds)


def run_program_in_terminal(binary, argument, dialog_keys, env, timeout, latency):
    """Returns (seconds until the summary shows, less the terminal's own latency, and peak KiB)."""
    settle()
    memory = tempfile.mktemp(prefix="parcella-bench-mem-")
    command = "/usr/bin/time -f %%M -o %s %s '%s'" % (memory, binary, argument)
    start = time.perf_counter()
    terminal = Terminal(command, env)
    if dialog_keys:
        terminal.wait_for("Aufteilungseinstellungen", timeout)
        for batch in dialog_keys:
            terminal.keys(*batch)
    shown = terminal.wait_for("Zusammenfassung", timeout)
    terminal.keys("Enter")
    terminal.wait_gone(timeout)
    peak = read_peak_kib(memory)
    os.remove(memory)
    return shown - start - latency, peak


def run_command(command):
    """Returns (seconds, peak KiB) of a shell command line (the shell itself included)."""
    settle()
    memory = tempfile.mktemp(prefix="parcella-bench-mem-")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory, "sh", "-c", command], check=True)
    seconds = time.perf_counter() - start
    peak = read_peak_kib(memory)
    os.remove(memory)
    return seconds, peak


def part_size_keys(megabytes=0, data_bytes=0):
    """Keys for dialog 102: Up presses in the bytes field, or Tab Tab and Up presses in megabytes."""
    if megabytes:
        return [["Tab", "Tab"], ["-N", str(megabytes), "Up"], ["Enter"]]
    return [["-N", str(data_bytes), "Up"], ["Enter"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "linux", "bin"))
    parser.add_argument("--data", default=os.path.join(ROOT, "build", "bench-data"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--out", default=None)
    args = parser.parse_args()

    data = args.data
    os.makedirs(data, exist_ok=True)
    env = {"PARCELLA_REGISTRY": os.path.join(data, "registry.db"), "LANG": "C.UTF-8"}
    cleaver = os.path.join(args.bin, "Cleaver")
    mender = os.path.join(args.bin, "Mender")

    big_size = args.size_mib << 20
    part_size = 104857600
    results = {}  # (job, tool) -> list of (seconds, kib)
    latency = terminal_latency()

    def record(job, tool, outcome):
        results.setdefault((job, tool), []).append(outcome)

    # --- one large file in 100 MB parts ---
    big = os.path.join(data, "big.bin")
    make_random_file(big, big_size)
    split_dir = os.path.join(data, "gnu-split")
    join_dir = os.path.join(data, "join")
    os.makedirs(split_dir, exist_ok=True)
    os.makedirs(join_dir, exist_ok=True)
    copy_target = os.path.join(data, "copy.bin")

    for run in range(args.runs):
        order = ["cleaver", "split", "copy"]
        order = order[run % 3:] + order[:run % 3]
        for tool in order:
            if tool == "cleaver":
                remove_matching(data, "big.bin.pz")
                record("split 1 GiB into 100 MB parts", "Cleaver",
                       run_program_in_terminal(cleaver, big, part_size_keys(megabytes=100), env, 600, latency))
            elif tool == "split":
                remove_matching(split_dir, "x.")
                record("split 1 GiB into 100 MB parts", "GNU split -b 104857583 -d -a 5",
                       run_command("split -b 104857583 -d -a 5 '%s' '%s/x.'" % (big, split_dir)))
            else:
                if os.path.exists(copy_target):
                    os.remove(copy_target)
                record("split 1 GiB into 100 MB parts", "cat SRC > DST (plain copy)",
                       run_command("cat '%s' > '%s'" % (big, copy_target)))

    # The series to join: hard links to Cleaver's parts, so the joined file does not replace big.bin.
    remove_matching(join_dir, "")
    for name in sorted(os.listdir(data)):
        if name.startswith("big.bin.pz"):
            os.link(os.path.join(data, name), os.path.join(join_dir, name))
    joined = os.path.join(join_dir, "big.bin")
    for run in range(args.runs):
        order = ["mender", "cat", "copy"]
        order = order[run % 3:] + order[:run % 3]
        for tool in order:
            for leftover in (joined, copy_target):
                if os.path.exists(leftover):
                    os.remove(leftover)
            if tool == "mender":
                record("join 10+1 parts of 100 MB", "Mender",
                       run_program_in_terminal(mender, joined + ".pz00000", None, env, 600, latency))
                if run == 0 and not files_equal(joined, big):
                    sys.exit("bench: the joined file differs from the source")
            elif tool == "cat":
                record("join 10+1 parts of 100 MB", "cat of the parts' data",
                       run_command("cat '%s'/x.* > '%s'" % (split_dir, copy_target)))
            else:
                record("join 10+1 parts of 100 MB", "cat SRC > DST (plain copy)",
                       run_command("cat '%s' > '%s'" % (big, copy_target)))

    # --- the extreme of many parts: 100000 parts of one data byte ---
    small = os.path.join(data, "small", "many.bin")
    os.makedirs(os.path.dirname(small), exist_ok=True)
    make_random_file(small, 100000)
    many_split = os.path.join(data, "small-split")
    many_join = os.path.join(data, "small-join")
    os.makedirs(many_split, exist_ok=True)
    os.makedirs(many_join, exist_ok=True)
    for run in range(args.runs):
        order = ["cleaver", "split"] if run % 2 == 0 else ["split", "cleaver"]
        for tool in order:
            if tool == "cleaver":
                remove_matching(os.path.dirname(small), "many.bin.pz")
                record("split 100000 bytes into 100000 parts", "Cleaver (P = 18)",
                       run_program_in_terminal(cleaver, small, part_size_keys(data_bytes=18), env, 600, latency))
            else:
                remove_matching(many_split, "x.")
                record("split 100000 bytes into 100000 parts", "GNU split -b 1 -d -a 5",
                       run_command("split -b 1 -d -a 5 '%s' '%s/x.'" % (small, many_split)))
    remove_matching(many_join, "")
    for name in os.listdir(os.path.dirname(small)):
        if name.startswith("many.bin.pz"):
            os.link(os.path.join(os.path.dirname(small), name), os.path.join(many_join, name))
    many_joined = os.path.join(many_join, "many.bin")
    many_cat = os.path.join(data, "many-cat.bin")
    for run in range(args.runs):
        order = ["mender", "cat"] if run % 2 == 0 else ["cat", "mender"]
        for tool in order:
            for leftover in (many_joined, many_cat):
                if os.path.exists(leftover):
                    os.remove(leftover)
            if tool == "mender":
                record("join 100000 parts", "Mender",
                       run_program_in_terminal(mender, many_joined + ".pz00000", None, env, 600, latency))
                if run == 0 and not files_equal(many_joined, small):
                    sys.exit("bench: the joined file differs from the source")
            else:
                record("join 100000 parts", "cat of the parts' data",
                       run_command("cd '%s' && cat x.* > '%s'" % (many_split, many_cat)))

    table = format_table(results, args.runs, latency)
    print(table)
    if args.out:
        with open(args.out, "w") as out:
            out.write(table)


def files_equal(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def format_table(results, runs, latency):
    lines = []
    lines.append("Machine: %s, %d cores, %s; median of %d runs each, alternating." % (
        platform.processor() or platform.machine(), os.cpu_count(), platform.platform(), runs))
    lines.append("")
    lines.append("| job | tool | median seconds | fastest - slowest | ratio to the first peer | peak RSS (MiB) |")
    lines.append("|---|---|---:|---:|---:|---:|")
    jobs = []
    for job, _ in results:
        if job not in jobs:
            jobs.append(job)
    for job in jobs:
        tools = [tool for (j, tool) in results if j == job]
        medians = {tool: statistics.median(s for s, _ in results[(job, tool)]) for tool in tools}
        ours = tools[0]
        for tool in tools:
            seconds = [s for s, _ in results[(job, tool)]]
            peak = max(k for _, k in results[(job, tool)]) / 1024.0
            ratio = "" if tool == ours else "%.3f" % (medians[ours] / medians[tool])
            lines.append("| %s | %s | %.3f | %.3f - %.3f | %s | %.1f |" % (
                job, tool, medians[tool], min(seconds), max(seconds), ratio, peak))
    lines.append("")
    lines.append("Ratio: our program's median divided by that peer's (below 1 is faster). The terminal's "
                 "own latency, %.1f ms here, is taken off the programs' runs." % (latency * 1000))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    main()
