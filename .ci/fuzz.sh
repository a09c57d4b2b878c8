#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan and UBSan) and runs every fuzz
# target, fuzz/*_fuzzer.cpp, on its seed corpus for a few seconds: about ten
# each and two minutes at most in all. Any finding (a crash, a sanitizer
# report, a broken property, a leak, a timeout) fails the script; the input
# that found it is kept in build/fuzz/artifacts/. fuzz/README.md says how to
# run the targets longer.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

# Scratch directories of the targets on a RAM disk where there is one: the
# file-writing targets run several times faster there.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

targets=(build/fuzz/fuzz/*_fuzzer)
total_budget=${VARNOK_FUZZ_TOTAL_SECONDS:-110}
each=$((total_budget / ${#targets[@]}))
[ "$each" -gt 10 ] && each=10
[ "$each" -lt 1 ] && each=1

# Absolute paths: a target that fails does so inside its scratch directory,
# and libFuzzer writes the input that failed relative to the directory it is in.
artifacts=$PWD/build/fuzz/artifacts
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  short=${name%_fuzzer}
  seeds=$PWD/fuzz/corpus/$short
  [ -d "$seeds" ] || seeds=$PWD/fuzz/corpus/$name
  # New inputs go into a working corpus in the build tree; the seeds in the
  # repository stay as they are.
  work=$PWD/build/fuzz/corpus/$short
  mkdir -p "$work"
  echo "== $name: ${each} s"
  corpora=("$work")
  [ -d "$seeds" ] && corpora+=("$seeds")
  # A fixed seed makes a CI run the same inputs as the runs checked before it,
  # in the same order, however far it gets in its time.
  # A whole run over an input of the pipeline target must end within 10 s,
  # as the program promises for any input under 1 MB; the others keep 20 s.
  timeout=20
  [ "$short" = pipeline ] && timeout=10
  "$target" -seed=1 -max_total_time="$each" -timeout="$timeout" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$short-" "${corpora[@]}" \
    >build/fuzz/"$short".log 2>&1 || {
    tail -n 60 build/fuzz/"$short".log
    echo "fuzz: $name found a problem; its input is in build/fuzz/artifacts/"
    exit 1
  }
  grep -h "stat::number_of_executed_units" build/fuzz/"$short".log || true
done
