#pragma once

extern double cpu_index;

// Times the three CPU tests and leaves their index in cpu_index (0.0 when a
// termination came).
void run_cpu_benchmark();
