#!/bin/bash
# Throughput of mulzo-batch against GNU sed -i and against floors that do only the file
# work (read; read + write new + fsync + rename), on fresh copies of a generated corpus.
# Prints MB/s and ratios. Needs hyperfine and python3 (installed when missing, as root).
# BENCH_PEERS=1 then also times sed -i, sd -s and perl -pi interleaved (bench/compare.py);
# BENCH_LARGE=1 adds the 100,000-file and 1 GB cases there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" hyperfine python3 sd perl
"$root/scripts/build.sh" >/dev/null
bin="$root/build/bin"
work="$(mktemp -d /var/tmp/skorvane-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Making the corpus in $work ..."
"$bin/bench_tool" corpus one-percent 2000 50 1
"$bin/bench_tool" corpus every-file 2000 50 100
mkdir big && "$bin/bench_tool" corpus big 1 102400 100
mkdir lines1 lines10
"$bin/bench_tool" lines lines1/l.txt 400000
"$bin/bench_tool" lines lines10/l.txt 4000000
printf 'NEEDLE\n' > search; printf 'PIN\n' > replace; printf 'ABSENT\n' > absent
printf 'beta\n' > s-single; printf 'B\n' > r-single
printf 'alpha beta\ngamma\n' > s-block; printf 'x\ny\n' > r-block

runs=${BENCH_RUNS:-5}
fresh() { echo "rm -rf w && cp -a $1 w && sync"; }
hf() {  # name, corpus, command
    hyperfine --runs "$runs" --prepare "$(fresh "$2")" --export-json "$1.json" \
        --command-name "$1" "$3" >/dev/null
}
echo "Timing ($runs runs each) ..."
hf read-floor one-percent "$bin/bench_tool read w"
hf batch-1pct one-percent "$bin/mulzo-batch w '*.txt' search replace"
hf batch-none one-percent "$bin/mulzo-batch w '*.txt' absent replace"
hf rewrite-floor every-file "$bin/bench_tool rewrite w"
hf batch-all every-file "$bin/mulzo-batch w '*.txt' search replace"
hf sed-all every-file "sed -i 's/NEEDLE/PIN/' w/*.txt"
hf sed-1pct one-percent "sed -i 's/NEEDLE/PIN/' w/*.txt"
hf big-batch big "$bin/mulzo-batch w '*.txt' search replace"
hf big-rewrite big "$bin/bench_tool rewrite w"
for mode in single block; do
    hf "lines1-$mode" lines1 "$bin/mulzo-batch w '*.txt' s-$mode r-$mode"
    hf "lines10-$mode" lines10 "$bin/mulzo-batch w '*.txt' s-$mode r-$mode"
done
rm -rf w && cp -a big w
peak_kb=$("$bin/bench_tool" maxrss "$bin/mulzo-batch" w '*.txt' search replace)
big_mb=$(du -m big/f0.txt | cut -f1)

python3 - "$peak_kb" "$big_mb" <<'PY'
import json, sys
peak_kb, big_mb = int(sys.argv[1]), int(sys.argv[2])
t = {n: json.load(open(n + ".json"))["results"][0]["mean"] for n in [
    "read-floor", "batch-1pct", "batch-none", "rewrite-floor", "batch-all", "sed-all", "sed-1pct",
    "big-batch", "big-rewrite", "lines1-single", "lines10-single", "lines1-block", "lines10-block"]}
mb = 2000 * 50 / 1024
def row(name, size, note=""):
    print(f"  {name:15} {t[name]*1000:9.1f} ms {size / t[name]:9.1f} MB/s  {note}")
print("2,000 files of 50 KB:")
row("read-floor", mb)
row("batch-1pct", mb, f"{t['batch-1pct']/t['read-floor']:.2f}x the read floor (target <= 1.5), "
    f"{t['sed-1pct']/t['batch-1pct']:.1f}x faster than sed -i")
row("batch-none", mb, f"{t['batch-none']/t['read-floor']:.2f}x the read floor: no file changes")
row("sed-1pct", mb)
row("rewrite-floor", mb)
row("batch-all", mb, f"{t['batch-all']/t['rewrite-floor']:.2f}x the rewrite floor (target <= 1.3), "
    f"{t['batch-all']/t['sed-all']:.2f}x sed -i")
row("sed-all", mb)
print(f"one file of {big_mb} MB:")
row("big-batch", big_mb, f"{t['big-batch']/t['big-rewrite']:.2f}x the rewrite floor")
row("big-rewrite", big_mb)
print(f"  peak memory {peak_kb/1024:.0f} MB (target <= {3*big_mb+50} MB)")
print("linear, every line matching, 10x the lines:")
for mode in ("single", "block"):
    print(f"  {mode:7} {t['lines10-'+mode]/t['lines1-'+mode]:.2f}x the time (target <= 11)")
PY

if [ "${BENCH_PEERS:-0}" = 1 ]; then
    echo "Peers, interleaved ($runs rounds) ..."
    python3 "$root/bench/compare.py" "$bin" "$work" "$runs" "${BENCH_LARGE:-0}"
fi
