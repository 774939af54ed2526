#!/bin/bash
# How fast mulzo-batch starts, against GNU sed: --version, and a run over one small file
# (the path form, with its journal, and without), each beside sed's own. Also counts the
# shared libraries each start maps. Needs hyperfine (installed when missing, as root).
# BENCH_RUNS=N sets the runs per case (default 300); BENCH_BASELINE=PROGRAM adds the same
# cases for another build of mulzo-batch (an older one, to compare).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" hyperfine
bin="${BENCH_BIN:-$root/build/bin}"
work="$(mktemp -d /var/tmp/skorvane-startup-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_STATE_HOME="$work/state"
printf 'alpha\nbeta\n' > small.txt
printf 'beta\n' > s
runs=${BENCH_RUNS:-300}

libraries() {  # the shared objects the dynamic loader maps for a start
    LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'file=.*\[0\];  generating link map' || true
}
echo "Shared libraries mapped at start:"
echo "  sed --version:          $(libraries sed --version)"
echo "  mulzo-batch --version:  $(libraries "$bin/mulzo-batch" --version)"
echo "  mulzo-batch, one file:  $(libraries "$bin/mulzo-batch" --no-undo -e beta -r beta small.txt)"
baseline=()
if [ -n "${BENCH_BASELINE:-}" ]; then
    echo "  baseline --version:     $(libraries "$BENCH_BASELINE" --version)"
    # The four-operand form: an older build may not know the path form.
    baseline=(--command-name 'mulzo-batch FOLDER MASKS form, one small file'
        "$bin/mulzo-batch --no-undo . small.txt s s"
        --command-name 'baseline --version' "$BENCH_BASELINE --version"
        --command-name 'baseline, one small file' "$BENCH_BASELINE --no-undo . small.txt s s")
fi
echo
# Each run changes nothing (beta for beta), so every run does the same work.
hyperfine -N --warmup 20 --runs "$runs" \
    --command-name 'sed --version' 'sed --version' \
    --command-name 'mulzo-batch --version' "$bin/mulzo-batch --version" \
    --command-name 'sed -i, one small file' "sed -i s/beta/beta/ small.txt" \
    --command-name 'mulzo-batch, one small file' "$bin/mulzo-batch --no-undo -e beta -r beta small.txt" \
    --command-name 'mulzo-batch, one small file, journal' "$bin/mulzo-batch -e beta -r beta small.txt" \
    "${baseline[@]}"
