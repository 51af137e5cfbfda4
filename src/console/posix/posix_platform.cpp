// Stand-in until the terminal platform lands.
#include "console/posix/posix_platform.h"

#include <cstdio>
#include <cstdlib>

Platform& start_posix_platform() {
    std::fputs("quorvalen: the terminal platform is not built yet\n", stderr);
    std::exit(1);
}
