#!/usr/bin/env python3
"""Times a list of 2,000 literal pairs against one pair, and against sd run once per pair.

200 files of 50 KB of words, in which 20 of the list's 2,000 identifiers occur in each file
(every identifier in two files). Each round runs, on a fresh copy of the corpus: mulzo-batch
with one pair, mulzo-batch --pairs with the whole list (in order, then --one-pass), and sd
once for each of the first 50 pairs (its time for 2,000 pairs is that times 40). Checks that
the list run writes what mulzo-batch run once per pair writes (on the first round).
Prints the median wall and CPU times.
Usage: pairs_bench.py BIN_DIR WORK_DIR RUNS
"""
import os, random, shutil, statistics, subprocess, sys, time

from bench_files import digest, sh, write

bin_dir, work, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
batch = os.path.join(bin_dir, "mulzo-batch")
os.makedirs(work, exist_ok=True)
os.chdir(work)

ROWS, FILES, SIZE, PRESENT = 2000, 200, 50_000, 20
names = [f"ident{k:04d}" for k in range(ROWS)]
if not os.path.isdir("corpus"):
    rng = random.Random(2026)
    words = ["alpha", "beta", "gamma", "delta", "value", "count", "index", "total", "x", "y"]
    os.mkdir("corpus")
    for f in range(FILES):
        present = [names[(f * PRESENT // 2 + k) % ROWS] for k in range(PRESENT)]
        text, lines = [], 0
        while sum(map(len, text)) < SIZE:
            line = " ".join(rng.choice(words) for _ in range(8))
            if lines % 40 == 0:
                line += " " + rng.choice(present)
            text.append(line + "\n")
            lines += 1
        write(f"corpus/f{f:03d}.txt", "".join(text))
write("pairs.csv", "".join(f"{n},renamed_{n[5:]}\n" for n in names))


def fresh():
    shutil.rmtree("w", ignore_errors=True)
    shutil.copytree("corpus", "w")


def timed(command):
    fresh()
    before = os.times()
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, cpu


cases = {
    "mulzo-batch, one pair": f"{batch} --no-undo -e {names[0]} -r renamed_0000 w",
    "mulzo-batch --pairs, 2000 rows": f"{batch} --no-undo --pairs pairs.csv w",
    "mulzo-batch --pairs --one-pass, 2000 rows": f"{batch} --no-undo --one-pass --pairs pairs.csv w",
    "sd -s, first 50 pairs one by one": " && ".join(
        f"sd -s {n} renamed_{n[5:]} w/*.txt" for n in names[:50]),
}

# The list run against mulzo-batch run once per pair (the rows are independent here, so the
# first 50 rows by sd and by the list agree on those rows' files too).
fresh()
sh(f"{batch} --no-undo --pairs pairs.csv w")
listed = digest("w")
fresh()
for n in names:
    subprocess.run([batch, "--no-undo", "-e", n, "-r", f"renamed_{n[5:]}", "w"], check=True,
                   stdout=subprocess.DEVNULL)
print("list run == 2000 single runs:", listed == digest("w"))

times = {name: [] for name in cases}
for r in range(runs):
    for name, command in cases.items():
        times[name].append(timed(command))
for name, samples in times.items():
    wall = statistics.median(s[0] for s in samples)
    cpu = statistics.median(s[1] for s in samples)
    print(f"{name:45s} wall {wall:8.3f} s  cpu {cpu:8.3f} s")
one = statistics.median(s[0] for s in times["mulzo-batch, one pair"])
lst = statistics.median(s[0] for s in times["mulzo-batch --pairs, 2000 rows"])
sd50 = statistics.median(s[0] for s in times["sd -s, first 50 pairs one by one"])
print(f"2000 rows / one pair: {lst / one:.2f}x;  sd for 2000 pairs (50 x 40): {sd50 * 40:.1f} s, "
      f"{sd50 * 40 / lst:.0f}x the list run")
