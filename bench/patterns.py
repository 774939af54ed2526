#!/usr/bin/env python3
"""Times a search by pattern against sd (Rust's regex, on every core) and against the durable floor.

Each round runs every tool of a case once, in an order rotated from round to round, each on
a fresh copy of the case's corpus. sd writes LF files as they are and mulzo-batch writes
CR LF: the bytes are compared with the CRs taken out. The durable floor of a case where few
files change is what a program in C must do at least: read every file (bench_tool read) and
write the changed ones anew, synced (bench_tool rewrite-batched over those files alone); the
two are timed apart and added. Each run of mulzo-batch starts with an empty undo journal, so
that no run pays for removing the runs others left. Prints the median wall and CPU time of each and mulzo-batch's
ratios to sd and to the floor.
Usage: patterns.py BIN_DIR WORK_DIR RUNS
"""
import hashlib, os, statistics, sys

from bench_files import corpus, sh, timed_run, write

bin_dir, work, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
batch, tool = os.path.join(bin_dir, "mulzo-batch"), os.path.join(bin_dir, "bench_tool")
os.makedirs(work, exist_ok=True)
os.chdir(work)

corpus("one-percent", lambda d: sh(f"{tool} corpus {d} 2000 50 1"))
corpus("every-file", lambda d: sh(f"{tool} corpus {d} 2000 50 100"))
corpus("one-percent-changed", lambda d: sh(
    f"mkdir {d} && cp $(grep -l NEEDLE one-percent/*.txt) {d}/"))
corpus("cyrillic", lambda d: sh(
    f"cp -a every-file {d} && sed -i 's/NEEDLE/Привет/g; s/lorem/ПРИВЕТ/g' {d}/*.txt"))

cases = [
    # title, corpus, pattern, replacement, the tools beside mulzo-batch
    ("NEED(LE|ED) -> PIN, every file", "every-file", "NEED(LE|ED)", "PIN", ["sd"]),
    ("NEED(LE|ED) -> PIN, 1% of files", "one-percent", "NEED(LE|ED)", "PIN", ["sd", "floor"]),
    (r"\b(\w+)um\b -> ${1}UM, every file", "every-file", r"\b(\w+)um\b", "${1}UM", ["sd"]),
    ("(?i)привет -> пока, UTF-8 files", "cyrillic", "(?i)привет", "пока", ["sd"]),
]


def quoted(text):
    return "'" + text.replace("'", "'\\''") + "'"


def digest_without_cr(folder):
    h = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            h.update(name.encode()); h.update(f.read().replace(b"\r\n", b"\n"))
    return h.hexdigest()


print(f"{'case / tool':40} {'wall':>8} {'cpu':>8} {'same':>5} {'vs sd':>7} {'vs floor':>9}")
for number, (title, source, pattern, replacement, others) in enumerate(cases):
    write("s", pattern + "\n"); write("r", replacement + "\n")
    state = os.path.join(os.path.abspath("."), f"state-{number}")
    tools = {"mulzo-batch": (source, f"XDG_STATE_HOME={state} {batch} --regex w '*.txt' s r")}
    if "sd" in others:
        tools["sd"] = (source, f"sd {quoted(pattern)} {quoted(replacement)} w/*.txt")
    if "floor" in others:
        tools["read floor"] = (source, f"{tool} read w")
        tools["rewrite floor"] = (source + "-changed", f"{tool} rewrite-batched w")
    times = {name: [] for name in tools}
    digests = {}
    names = list(tools)
    for r in range(runs):
        for name in names[r % len(names):] + names[:r % len(names)]:
            wall, cpu, digests[name] = timed_run(*tools[name], digest_without_cr, fresh=[state])
            times[name].append((wall, cpu))
    wall = {n: statistics.median(t[0] for t in times[n]) for n in names}
    cpu = {n: statistics.median(t[1] for t in times[n]) for n in names}
    floor = wall["read floor"] + wall["rewrite floor"] if "read floor" in wall else None
    print(title + (f" (durable floor {floor:.3f} s)" if floor else ""))
    for name in names:
        same = "yes" if digests[name] == digests["mulzo-batch"] else "NO"
        if name.endswith("floor"):
            same = ""
        vs_sd = f"{wall[name] / wall['sd']:.2f}x" if "sd" in wall else ""
        vs_floor = f"{wall[name] / floor:.2f}x" if floor and not name.endswith("floor") else ""
        print(f"  {name:38} {wall[name]:8.3f} {cpu[name]:8.3f} {same:>5} {vs_sd:>7} {vs_floor:>9}",
              flush=True)
