// Runs one piece of CPU work on the fake platform, so that an instruction
// counter can measure exactly that work and nothing of the program around it.
//
//   cpu_probe NAME    runs the driver or kernel NAME once: run_fib_test,
//                     run_fill_test, run_sieve_test, fill_kernel or
//                     sieve_kernel
#include <cstdio>
#include <cstring>

#include "cpu/cpu_tests.h"
#include "fake_session.h"

namespace {

struct Work {
    const char* name;
    void (*run)();
};

constexpr Work WORKS[] = {
    {"run_fib_test", run_fib_test},     {"run_fill_test", run_fill_test},
    {"run_sieve_test", run_sieve_test}, {"fill_kernel", fill_kernel},
    {"sieve_kernel", sieve_kernel},
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        for (const Work& work : WORKS) {
            if (std::strcmp(argv[1], work.name) != 0) continue;
            FakeSession session;
            work.run();
            return 0;
        }
    }
    std::fputs(
        "usage: cpu_probe run_fib_test|run_fill_test|run_sieve_test|fill_kernel|sieve_kernel\n",
        stderr);
    return 2;
}
