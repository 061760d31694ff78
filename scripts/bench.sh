#!/usr/bin/env bash
# Builds the benchmarks and runs every benchmark program under bench/, then
# prints one table: each case at each size, our time beside its baseline's
# from the same run, the ratio ours / baseline (below 1: faster than the
# baseline) and, where a program records it, its peak memory after that size
# (sizes run from small to large). Each figure is the median of three
# repetitions.
#
#   scripts/bench.sh                   optimised build in build-bench/, full run
#   scripts/bench.sh --build DIR       use (and build) that build folder
#   scripts/bench.sh --smoke           each benchmark once at its smallest
#                                      size: shows they run, times nothing
#   scripts/bench.sh -- ARGS           more arguments for every program,
#                                      such as --benchmark_filter=Finish
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
smoke=0
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --smoke) smoke=1; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: scripts/bench.sh [--build DIR] [--smoke] [-- ARGS]" >&2; exit 2 ;;
  esac
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORV_BUILD_TESTS=OFF -DSORV_BUILD_BENCH=ON >/dev/null
fi
cmake -S . -B "$build" -DSORV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

export ZUNDER_HOME="$PWD/$build/home"
results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

if [ "$smoke" -eq 1 ]; then
  # Our programs register only their smallest size, once; the filter and
  # the short minimum time do the same for any other program.
  export SORV_BENCH_SMOKE=1
  run=(--benchmark_filter='/(1|10)(/iterations:1)?(/real_time|/manual_time)?$' --benchmark_min_time=0.001)
else
  run=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
fi

for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  echo "running $name" >&2
  if ! "$program" --benchmark_format=csv "${run[@]}" "${extra[@]}" >"$results/$name.csv" 2>"$results/$name.log"; then
    cat "$results/$name.log" >&2
    echo "$name failed" >&2
    exit 1
  fi
done

# Pairs "<case>/ours/<size>" with "<case>/base/<size>"; a row that carries
# its baseline as a raw_us counter (the script writer's) stands alone.
awk -F, '
  FNR == 1 {
    delete column
    for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }
    next
  }
  {
    gsub(/"/, "", $1)
    name = $1
    if (name ~ /_(mean|stddev|cv)$/) next
    sub(/_median$/, "", name)
    sub(/\/(real|manual)_time$/, "", name)
    sub(/\/iterations:[0-9]+$/, "", name)
    if (column["error_occurred"] && $column["error_occurred"] == "true") { failed[name] = 1; next }
    time = $column["real_time"]
    n = split(name, part, "/")
    if (n == 3 && (part[2] == "ours" || part[2] == "base")) {
      key = part[1] SUBSEP part[3]
      if (!(key in seen)) { seen[key] = 1; order[++count] = key }
      value[key, part[2]] = time
      if (part[2] == "ours" && column["peak MB"] && $column["peak MB"] != "") peak[key] = $column["peak MB"]
    } else if (column["raw_us"] && $column["raw_us"] != "") {
      key = part[1] SUBSEP part[n]
      if (!(key in seen)) { seen[key] = 1; order[++count] = key }
      value[key, "ours"] = time
      value[key, "base"] = $column["raw_us"]
    }
  }
  END {
    printf "\n%-20s %8s %14s %14s %10s %9s\n", "case", "size", "ours (us)", "baseline (us)", "ours/base", "peak MB"
    for (i = 1; i <= count; i++) {
      split(order[i], k, SUBSEP)
      ours = value[order[i], "ours"]; base = value[order[i], "base"]
      ratio = (base > 0 && ours != "") ? sprintf("%.2f", ours / base) : "-"
      printf "%-20s %8s %14.2f %14.2f %10s %9s\n", k[1], k[2], ours, base, ratio, (order[i] in peak) ? sprintf("%.0f", peak[order[i]]) : ""
    }
    for (name in failed) { printf "FAILED: %s\n", name; bad = 1 }
    exit bad
  }
' "$results"/*.csv
