// Runs one piece of CPU work on the fake platform, so that an instruction
// counter can measure exactly that work and nothing of the program around it.
//
//   cpu_probe fib     one run_fib_test (12 fib_kernel calls)
//   cpu_probe fill    one fill_kernel
//   cpu_probe sieve   one sieve_kernel
#include <cstdio>
#include <cstring>

#include "cpu/cpu_tests.h"
#include "fake_platform.h"

namespace {

struct Work {
    const char* name;
    void (*run)();
};

constexpr Work WORKS[] = {
    {"fib", run_fib_test},
    {"fill", fill_kernel},
    {"sieve", sieve_kernel},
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
    std::fputs("usage: cpu_probe fib|fill|sieve\n", stderr);
    return 2;
}
