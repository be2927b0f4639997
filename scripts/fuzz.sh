#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, address and
# undefined-behaviour sanitizers) and runs each for SECONDS (default 20),
# two at a time, from its seed corpus in fuzz/corpus/ with its dictionary.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# The corpus is copied to build/fuzz/runs/<target>/ first, so what the
# fuzzers find stays out of the repository.  Prints each target's
# executions and coverage; exits non-zero on any crash, leak or timeout,
# naming the input that shows it (run the target on that file to see it
# again).
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
case $seconds in '' | *[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_pulse_stream fuzz_pulse_replies fuzz_pulse_config fuzz_sni_dispatch fuzz_xsettings fuzz_skin)

command -v clang++ >/dev/null || { echo "clang++ is not installed (scripts/deps.sh build)"; exit 77; }
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j2 || exit 1

bin=build/fuzz/fuzz
runs=build/fuzz/runs
run_one() {
  local t=$1 dir=$runs/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp fuzz/corpus/"$t"/* "$dir/corpus/"
  local dict=()
  [ -f fuzz/"$t".dict ] && dict=(-dict=fuzz/"$t".dict)
  # -timeout: one input that takes this long is a fault (a loop that never
  # ends); the outer timeout only guards against libFuzzer itself hanging.
  timeout $((seconds + 120)) "$bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "${dict[@]}" "$dir/corpus" >"$dir/log" 2>&1
  echo $? >"$dir/rc"
}

for t in "${targets[@]}"; do
  [ -x "$bin/$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
  run_one "$t" &
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
done
wait

failed=0
printf '%-20s %12s %8s %8s %s\n' target executions cov ft result
for t in "${targets[@]}"; do
  dir=$runs/$t
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$dir/log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  rc=$(cat "$dir/rc")
  result=ok
  if [ "$rc" -ne 0 ]; then
    failed=1
    result="FAILED (exit $rc)"
  fi
  printf '%-20s %12s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [ "$rc" -ne 0 ]; then
    grep -E '^(==[0-9]+==ERROR|SUMMARY|ALARM|.*runtime error)' "$dir/log" | head -5 | sed 's/^/    /'
    for a in "$dir"/artifacts/*; do [ -e "$a" ] && echo "    reproducer: $a (run: $bin/$t $a)"; done
    echo "    log: $dir/log"
  fi
done
exit $failed
