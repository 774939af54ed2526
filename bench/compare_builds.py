#!/usr/bin/env python3
"""Times two builds of mulzo-batch against each other, interleaved, on the benchmark's cases.

For a change that must keep the speed: each round runs the old build, the new one and sd -s
once per case, in an order rotated from round to round, each on a fresh copy of the corpus,
and checks that both builds wrote the same bytes. Prints the median wall time and the median
CPU time (user + system, which a busy machine disturbs less) of each, and the new build's
ratios to the old one and to sd -s.
Each run starts with an empty undo journal of its own under WORK_DIR, so that no run pays
for removing what earlier runs left (on a thread beside the run, at moments that differ from
run to run). CASE, where given, runs only the cases whose title holds it.
Usage: compare_builds.py OLD_BIN_DIR NEW_BIN_DIR WORK_DIR RUNS [CASE]
"""
import os, statistics, sys

from bench_files import corpus, sh, timed_run, write

old_dir, new_dir, work, runs = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                                os.path.abspath(sys.argv[3]), int(sys.argv[4]))
only = sys.argv[5] if len(sys.argv) > 5 else ""
tool = os.path.join(new_dir, "bench_tool")
os.makedirs(work, exist_ok=True)
os.chdir(work)


write("search", "NEEDLE\n"); write("replace", "PIN\n")
write("s-single", "beta\n"); write("r-single", "B\n")
write("s-block", "alpha beta\ngamma\n"); write("r-block", "x\ny\n")
corpus("one-percent", lambda d: sh(f"{tool} corpus {d} 2000 50 1"))
corpus("every-file", lambda d: sh(f"{tool} corpus {d} 2000 50 100"))
corpus("many", lambda d: sh(f"{tool} corpus {d} 30000 2 10"))
corpus("lines", lambda d: sh(f"mkdir {d} && {tool} lines {d}/l.txt 4000000"))
corpus("needle-lines", lambda d: sh(
    f"mkdir {d} && yes 'alpha NEEDLE gamma delta epsilon' | head -n 2000000 > {d}/l.txt"))

cases = [
    ("2,000 x 50 KB, 1% of files change", "one-percent", "search replace", "NEEDLE PIN"),
    ("2,000 x 50 KB, every file changes", "every-file", "search replace", "NEEDLE PIN"),
    ("30,000 x 2 KB, 10% of files change", "many", "search replace", "NEEDLE PIN"),
    ("4 M lines, all matching, one-line search", "lines", "s-single r-single", "beta B"),
    ("4 M lines, all matching, two-line search", "lines", "s-block r-block", None),
    ("2 M lines 'alpha NEEDLE gamma delta epsilon'", "needle-lines", "search replace", "NEEDLE PIN"),
]


print(f"{'case / build':46} {'wall':>9} {'cpu':>9} {'new/old wall':>13} {'new/old cpu':>12}"
      f" {'new/sd wall':>12}")
for title, source, texts, sd_texts in cases:
    if only not in title:
        continue
    # Each build keeps a journal of its own, so that neither pays for the other's old runs.
    tools = {"old": f"XDG_STATE_HOME={work}/state-old {old_dir}/mulzo-batch w '*.txt' {texts}",
             "new": f"XDG_STATE_HOME={work}/state-new {new_dir}/mulzo-batch w '*.txt' {texts}"}
    if sd_texts:
        tools["sd -s"] = f"sd -s {sd_texts} w/*.txt"
    wall = {k: [] for k in tools}
    cpu = {k: [] for k in tools}
    digests = {}
    names = list(tools)
    for r in range(runs):
        for name in names[r % len(names):] + names[:r % len(names)]:
            took, used, d = timed_run(source, tools[name], fresh=(f"{work}/state-old",
                                                                  f"{work}/state-new"))
            wall[name].append(took)
            cpu[name].append(used)
            digests[name] = d
    if digests["old"] != digests["new"]:
        raise SystemExit(f"{title}: the builds wrote different bytes")
    w = {k: statistics.median(v) for k, v in wall.items()}
    c = {k: statistics.median(v) for k, v in cpu.items()}
    print(title)
    for name in names:
        ratios = ""
        if name == "new":
            ratios = f"{w['new'] / w['old']:12.2f}x {c['new'] / c['old']:11.2f}x"
            if "sd -s" in w:
                ratios += f" {w['new'] / w['sd -s']:11.2f}x"
        print(f"  {name:44} {w[name] * 1000:6.0f} ms {c[name] * 1000:6.0f} ms {ratios}", flush=True)
