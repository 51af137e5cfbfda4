#include "console/posix/posix_platform.h"
#include "control/program.h"

int main(int argc, char** argv) {
    install_platform(&start_posix_platform());
    run_program(argc, argv);
}
