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

# The benchmarks of a program at the smallest size of each case, as one
# filter: a case is a name less its last part, when that part is a number.
smallest() {
  "$1" --benchmark_list_tests 2>/dev/null | awk '
    {
      base = $0
      sub(/(\/iterations:[0-9]+)?(\/(real|manual)_time)?$/, "", base)
      n = split(base, part, "/")
      size = (part[n] ~ /^[0-9]+$/) ? part[n] + 0 : -1
      key = size < 0 ? base : substr(base, 1, length(base) - length(part[n]) - 1)
      if (!(key in best) || size < best[key]) { best[key] = size; name[key] = $0 }
    }
    END { filter = ""; for (key in name) filter = filter (filter == "" ? "" : "|") name[key]; print "^(" filter ")$" }'
}

if [ "$smoke" -eq 1 ]; then
  # Once at the smallest size of each case; our programs register only that.
  export SORV_BENCH_SMOKE=1
  run=(--benchmark_min_time=0.001)
else
  run=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
fi

for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  echo "running $name" >&2
  only=()
  [ "$smoke" -eq 1 ] && only=(--benchmark_filter="$(smallest "$program")")
  if ! "$program" --benchmark_format=json "${run[@]}" "${only[@]}" "${extra[@]}" >"$results/$name.json" \
      2>"$results/$name.log"; then
    cat "$results/$name.log" >&2
    echo "$name failed" >&2
    exit 1
  fi
done

# Pairs "<case>/ours/<size>" with "<case>/base/<size>"; a row that carries
# its baseline as a raw_us counter (the script writer's, and the programs
# timed as processes taking turns with theirs) stands alone. The
# programs write JSON with one field a line, which is all this reads.
awk '
  BEGIN { scale["ns"] = 0.001; scale["us"] = 1; scale["ms"] = 1000; scale["s"] = 1000000 }
  function field(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); gsub(/"/, "", line); return line }
  /^ *"benchmarks": \[/ { inside = 1; next }
  !inside { next }
  /^ *\{/ { delete row; next }
  /^ *"[^"]+": / { key = $0; sub(/^ *"/, "", key); sub(/".*/, "", key); row[key] = field($0); next }
  /^ *\}/ { take(); next }
  /^ *\]/ { inside = 0 }
  function take(   name, n, part, key, time) {
    name = row["name"]
    if (name ~ /_(mean|stddev|cv)(\/|$)/ || name ~ /_(mean|stddev|cv)$/) return
    sub(/_median$/, "", name)
    sub(/\/(real|manual)_time$/, "", name)
    sub(/\/iterations:[0-9]+$/, "", name)
    if (row["error_occurred"] == "true") { failed[name] = row["error_message"]; return }
    time = row["real_time"] * scale[row["time_unit"]]
    n = split(name, part, "/")
    if (n == 3 && (part[2] == "ours" || part[2] == "base")) {
      key = part[1] SUBSEP part[3]
      if (!(key in seen)) { seen[key] = 1; order[++count] = key }
      value[key, part[2]] = time
      if (part[2] == "ours" && ("peak MB" in row)) peak[key] = row["peak MB"]
    } else if ("raw_us" in row) {
      key = part[1] SUBSEP part[n]
      if (!(key in seen)) { seen[key] = 1; order[++count] = key }
      value[key, "ours"] = time
      value[key, "base"] = row["raw_us"]
    }
  }
  END {
    printf "\n%-26s %8s %14s %14s %10s %9s\n", "case", "size", "ours (us)", "baseline (us)", "ours/base", "peak MB"
    for (i = 1; i <= count; i++) {
      split(order[i], k, SUBSEP)
      ours = value[order[i], "ours"]; base = value[order[i], "base"]
      ratio = (base > 0 && ours != "") ? sprintf("%.2f", ours / base) : "-"
      shownOurs = ours != "" ? sprintf("%.2f", ours) : "-"
      shownBase = base != "" ? sprintf("%.2f", base) : "-"
      printf "%-26s %8s %14s %14s %10s %9s\n", k[1], k[2], shownOurs, shownBase, ratio, (order[i] in peak) ? sprintf("%.0f", peak[order[i]]) : ""
    }
    for (name in failed) { printf "FAILED: %s: %s\n", name, failed[name]; bad = 1 }
    exit bad
  }
' "$results"/*.json
