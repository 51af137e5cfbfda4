// Stand-in until the CPU benchmark lands: no tests, no index.
#include "cpu/cpu_benchmark.h"

double cpu_index = 0.0;

void run_cpu_benchmark() { cpu_index = 0.0; }
