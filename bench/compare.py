#!/usr/bin/env python3
"""Times mulzo-batch against sed -i, sd -s and perl -pi and against floors, interleaved.

Each round runs every tool of a case once, in an order rotated from round to round, each on
a fresh copy of the case's corpus (cold cases: with the page cache dropped after the copy,
as root only). Prints one table: median time, peak memory, whether the tool wrote the same
bytes as mulzo-batch, and each time's ratio to the fastest peer and to the case's first floor.
Usage: compare.py BIN_DIR WORK_DIR RUNS LARGE
"""
import os, shutil, statistics, subprocess, sys, time

from bench_files import corpus, digest, sh, write

bin_dir, work = os.path.abspath(sys.argv[1]), sys.argv[2]
runs, large = int(sys.argv[3]), sys.argv[4] == "1"
batch, tool = os.path.join(bin_dir, "mulzo-batch"), os.path.join(bin_dir, "bench_tool")
os.chdir(work)


write("search", "NEEDLE\n"); write("replace", "PIN\n")
write("s-single", "beta\n"); write("r-single", "B\n")
write("s-block", "alpha beta\ngamma\n"); write("r-block", "x\ny\n")

corpus("one-percent", lambda d: sh(f"{tool} corpus {d} 2000 50 1"))
corpus("every-file", lambda d: sh(f"{tool} corpus {d} 2000 50 100"))
corpus("every-line", lambda d: sh(f"{tool} corpus {d} 2000 50 100 1"))
corpus("lines", lambda d: sh(f"mkdir {d} && {tool} lines {d}/l.txt 4000000"))
corpus("big", lambda d: sh(f"{tool} corpus {d} 1 102400 100"))

single = "s/NEEDLE/PIN/"
peers = {
    "sed -i": lambda: f"sed -i '{single}' w/*.txt",
    "sd -s": lambda: "sd -s NEEDLE PIN w/*.txt",
    "perl -pi": lambda: f"perl -pi -e '{single}' w/*.txt",
}
mulzo = f"{batch} w '*.txt' search replace"
root = os.geteuid() == 0
cases = [
    ("2,000 x 50 KB, 1% of files change", "one-percent", mulzo, peers,
     {"read floor": f"{tool} read w"}),
    ("2,000 x 50 KB, every file changes", "every-file", mulzo, peers,
     {"rewrite, batched syncs": f"{tool} rewrite-batched w",
      "rewrite, per-file sync": f"{tool} rewrite w"}),
    ("2,000 x 50 KB, every line changes", "every-line", mulzo, peers,
     {"rewrite, batched syncs": f"{tool} rewrite-batched w"}),
    ("4 M lines, all matching, one-line search", "lines",
     f"{batch} w '*.txt' s-single r-single",
     {"sed -i": lambda: "sed -i 's/beta/B/' w/*.txt", "sd -s": lambda: "sd -s beta B w/*.txt",
      "perl -pi": lambda: "perl -pi -e 's/beta/B/' w/*.txt"},
     {"rewrite, batched syncs": f"{tool} rewrite-batched w"}),
    ("4 M lines, all matching, two-line search", "lines",
     f"{batch} w '*.txt' s-block r-block",
     {"sd -s": lambda: "sd -s $'alpha beta\\r\\ngamma\\r\\n' $'x\\r\\ny\\r\\n' w/*.txt",
      "perl -0777 -pi": lambda: "perl -0777 -pi -e 's/alpha beta\\r\\ngamma\\r\\n/x\\r\\ny\\r\\n/g' w/*.txt"},
     {}),
    ("one 101 MB file, one line in 20 changes", "big", mulzo, peers,
     {"rewrite, per-file sync": f"{tool} rewrite w"}),
]
if root:
    cases.append(("cold cache: 2,000 x 50 KB, 1% of files change", "one-percent", mulzo, peers,
                  {"read floor": f"{tool} read w"}, True))
else:
    print("skipped the cold-cache case: dropping the page cache needs root")
if large:
    free = shutil.disk_usage(".").free
    corpus("many-small", lambda d: sh(f"{tool} corpus {d} 100000 1 1"))
    corpus("many-all", lambda d: sh(f"{tool} corpus {d} 100000 1 100"))
    cases.append(("100,000 x 1 KB, 1% change", "many-small", mulzo, peers, {"read floor": f"{tool} read w"}))
    cases.append(("100,000 x 1 KB, each with one match", "many-all", mulzo, peers,
                  {"rewrite, batched syncs": f"{tool} rewrite-batched w"}))
    if free > 4 << 30:
        corpus("gig", lambda d: sh(f"{tool} corpus {d} 1 1048576 100 20000000"))
        cases.append(("one 1 GB file, one match", "gig", mulzo, peers,
                      {"rewrite, per-file sync": f"{tool} rewrite w"}))
    else:
        print("skipped the 1 GB case: less than 4 GB free")


def run_once(source, command, cold):
    shutil.rmtree("w", ignore_errors=True)
    sh(f"cp -a {source} w && sync")
    if cold:
        sh("echo 3 > /proc/sys/vm/drop_caches")
    start = time.perf_counter()
    out = subprocess.run([tool, "maxrss", "bash", "-c", command], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    took = time.perf_counter() - start
    return took, int(out.split()[-1]), digest("w")


print(f"{'case / tool':46} {'median':>9} {'peak MB':>8} {'bytes':>6} {'vs fastest peer':>16}"
      f" {'vs floor':>9}")
for title, source, own, peer_set, floors, *rest in cases:
    cold = bool(rest and rest[0])
    tools = {"mulzo-batch": own, **{k: v() for k, v in peer_set.items()}, **floors}
    times = {k: [] for k in tools}
    peak, digests = {}, {}
    names = list(tools)
    for r in range(runs):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            took, rss, d = run_once(source, tools[name], cold)
            times[name].append(took)
            peak[name] = rss
            digests[name] = d
    medians = {k: statistics.median(v) for k, v in times.items()}
    fastest = min(medians[k] for k in peer_set) if peer_set else None
    floor = medians[next(iter(floors))] if floors else None
    print(title)
    for name in names:
        same = "" if name in floors else ("same" if digests[name] == digests["mulzo-batch"] else "differ")
        ratio = f"{medians[name] / fastest:.2f}x" if fastest else ""
        to_floor = f"{medians[name] / floor:.2f}x" if floor else ""
        print(f"  {name:44} {medians[name] * 1000:7.0f} ms {peak[name] / 1024:8.0f} {same:>6} "
              f"{ratio:>16} {to_floor:>9}", flush=True)
