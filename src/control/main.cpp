#include "control/program.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    install_platform(&start_platform());
    run_program(argc, argv);
}
