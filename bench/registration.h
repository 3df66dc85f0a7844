// SPDX-License-Identifier: MIT
#pragma once
// Registration of a benchmark timed in milliseconds of real time: for work
// that runs on several threads or waits for the screen.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace bench {

template <typename... Args>
benchmark::internal::Benchmark* Register(const std::string& name, Args&&... args)
{
    return benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace bench
