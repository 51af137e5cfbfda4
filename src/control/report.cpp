// Stand-in until the results report lands: prints nothing.
#include "control/report.h"

ResultRow reference_table[7];

void print_report() {}

void build_bar(double, bool, char bar[BAR_CELLS + 1]) { bar[0] = '\0'; }
