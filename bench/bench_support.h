#pragma once
// What the benchmarks share: generated instances in a temporary folder (made
// once per shape and kept for the program's run), the installation home of
// the build tree, and the naming that pairs each figure with its baseline:
// "<case>/ours/<size>" beside "<case>/base/<size>", which scripts/bench.sh
// turns into one table of ratios.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumsql/comazses.h"

namespace bench {

// Runs the program on the build tree's home unless ZUNDER_HOME is set.
void UseBuildHome(char** argv);
bool Smoke();

// A generated instance with this many tablespaces (2 datafiles each),
// groups and members per group; made on first use, removed at exit.
std::shared_ptr<LumInstance> Instance(long long tablespaces, long long groups = 3, long long membersPerGroup = 2);

// A session of its own on a generated instance.
std::unique_ptr<CoMazSes> Session(const std::shared_ptr<LumInstance>& instance);

// Records the program's peak resident memory so far, in MB, as a counter:
// sizes run from small to large, so after each size it is that size's peak.
void RecordPeakMemory(benchmark::State& state);

// Runs a program (no shell) with its input and output on /dev/null; true
// when it exited with 0.
bool RunProgram(const std::vector<std::string>& words);

// The dictionary file of an instance.
std::string DictionaryPath(const LumInstance& instance);

// Registers ours and its baseline for each size, ours first. With
// SORV_BENCH_SMOKE set, only the smallest size, once: a run that shows each
// benchmark works, not a timing.
using Body = std::function<void(benchmark::State&, long long size)>;
void Pair(const std::string& name, const Body& ours, const Body& base, const std::vector<long long>& sizes);

} // namespace bench
