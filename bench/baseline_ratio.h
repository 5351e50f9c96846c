// Benchmarks that carry a bare-library baseline: each case runs once through our layer, which
// records its time per iteration, and then on the library alone, whose line prints ours / raw as
// "ratio".
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

namespace baseline {

// Per-iteration wall time of the last run of each case through our layer, by case key.
inline std::map<std::string, double>& ours_seconds() {
    static std::map<std::string, double> table;
    return table;
}

template <class F>
double timed_loop(benchmark::State& state, F&& body) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

inline void record_ours(const std::string& key, double seconds) { ours_seconds()[key] = seconds; }

inline void report_ratio(benchmark::State& state, const std::string& key, double raw) {
    auto it = ours_seconds().find(key);
    if (it != ours_seconds().end() && raw > 0) state.counters["ratio"] = it->second / raw;
}

}  // namespace baseline
