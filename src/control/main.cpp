#include "console/platform.h"
#include "control/program.h"

int main(int argc, char** argv) {
    install_platform(&start_platform());
    run_program(argc, argv);
}
