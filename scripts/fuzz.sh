#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them.
#   scripts/fuzz.sh                        the short form CI runs: replays every corpus and every
#                                          crasher kept in fuzz/crashers/<target>/, then fuzzes each
#                                          target briefly from a fixed seed
#   scripts/fuzz.sh long <minutes> [target...]
#                                          fuzzes each target (all by default) for that long, one
#                                          after the other, keeping what it learns in build/fuzz/corpus
# A finding stops the run with the fuzzer's report; its input is written to build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(Render Section Utf8 JsonString DocumentUrl HandOff WebMessage)
build=build/fuzz
# Inputs of the CI run, chosen so that each target takes ten to fifteen seconds on one core; the
# time cap keeps a slower machine within a few minutes in all.
declare -A shortRuns=([Render]=60000 [Section]=60000 [Utf8]=2000000 [JsonString]=100000
                      [DocumentUrl]=100000 [HandOff]=150000 [WebMessage]=6000)
# Documents get room for the nesting and backtracking that slow md4c down; the rest keep libFuzzer's
# default length.
declare -A maxLength=([Render]=16384 [Section]=16384)

mode=${1:-short}
case "$mode" in
  short) ;;
  long)
    minutes=${2:?usage: scripts/fuzz.sh long <minutes> [target...]}
    shift 2
    if (($#)); then targets=("$@"); fi
    ;;
  *) echo "usage: scripts/fuzz.sh [short | long <minutes> [target...]]" >&2; exit 2 ;;
esac

scripts/ensure-deps.sh
# Two runs at once (two targets on two cores) must not build the same tree together.
mkdir -p "$build"
(
  flock 9
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
) 9>"$build/.build-lock"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/findings"

# Runs the fuzzer with the shared options and these arguments into a log; on a failure, shows the
# log and stops the script.
run() {
  local target=$1 log=$2
  shift 2
  # A unit that takes 10 s or 2 GB is a finding too.
  local options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/findings/$target-" -print_final_stats=1)
  if [[ -n ${maxLength[$target]:-} ]]; then options+=(-max_len="${maxLength[$target]}"); fi
  if ! nice -n 10 "$build/fuzz/fuzz_$target" "${options[@]}" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$target: a finding, kept in $build/findings/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$log" || true
  grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 || true
}

for target in "${targets[@]}"; do
  seeds=fuzz/corpus/$target
  if [[ $mode == short ]]; then
    replay=("$seeds")
    if [[ -d fuzz/crashers/$target ]]; then replay+=("fuzz/crashers/$target"); fi
    echo "== $target: corpus and crashers"
    run "$target" "$build/replay-$target.log" -runs=0 "${replay[@]}"
    echo "== $target: ${shortRuns[$target]} inputs from seed 1"
    scratch=$(mktemp -d)
    run "$target" "$build/short-$target.log" -seed=1 -runs="${shortRuns[$target]}" -max_total_time=30 "$scratch" "$seeds"
    rm -rf "$scratch"
  else
    echo "== $target: $minutes minutes"
    mkdir -p "$build/corpus/$target"
    run "$target" "$build/long-$target.log" -max_total_time=$((minutes * 60)) "$build/corpus/$target" "$seeds"
  fi
done
