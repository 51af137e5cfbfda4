// Stand-in until the disk benchmark lands: no phases, no indices.
#include "disk/disk_benchmark.h"

double sequential_index = 0.0;
double random_index = 0.0;

void run_disk_benchmark() {
    sequential_index = 0.0;
    random_index = 0.0;
}
