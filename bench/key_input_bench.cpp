// The key-status query sits inside the timed CPU loops (the fill test asks it
// 410 times around its 410 fills of 8190 byte stores), so its cost is part of
// every measured time; the goal is at most 5 % of the fill test. Compare
// BM_FillTestWork with BM_FillTestWorkWithKeyPolls, and see BM_KeyWaiting for
// the cost of one query when no key has come.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "cpu/cpu_tests.h"
#include "posix/key_input.h"

namespace {

struct IdlePipe {
    int fds[2];
    KeyInput in;
    IdlePipe() {
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
        key_input_init(in, fds[0]);
    }
    ~IdlePipe() {
        close(fds[0]);
        close(fds[1]);
    }
};

void BM_KeyWaiting(benchmark::State& state) {
    IdlePipe p;
    for (auto _ : state) benchmark::DoNotOptimize(key_input_waiting(p.in));
}
BENCHMARK(BM_KeyWaiting);

void BM_FillTestWork(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < FILL_ITERATIONS; ++i) fill_kernel();
}
BENCHMARK(BM_FillTestWork)->Unit(benchmark::kMillisecond);

void BM_FillTestWorkWithKeyPolls(benchmark::State& state) {
    IdlePipe p;
    for (auto _ : state)
        for (int i = 0; i < FILL_ITERATIONS; ++i) {
            benchmark::DoNotOptimize(key_input_waiting(p.in));
            fill_kernel();
        }
}
BENCHMARK(BM_FillTestWorkWithKeyPolls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
