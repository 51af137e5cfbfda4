# The options that the DOS build compiles C++ with, written once for it and
# for the toolchain tests, which compile their translated corpus as the
# build compiles the program (tests/toolchain/CMakeLists.txt); scripts read
# them from print_compile_options.cmake.
#
# 8086 code through the MSP430 target and the translator (toolchain.cmake),
# with floating point in software (runtime/soft_float.cpp). Without a C
# library: the headers in include/ and the runtime are the program's own.
# Static destructors are never registered, as the program ends through DOS.
# Optimised for size: the code has one 64 KB segment, and the data, the
# stack and the 32,256-byte disk buffer share another (exe.ld).
# clang does not know every GCC attribute of the portable kernels; the
# kernel check (scripts/check-dos-kernels.sh) makes sure their code keeps
# its work.
set(QUORVALEN_DOS_COMPILE_OPTIONS
    -ffreestanding -nostdinc -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-c++-static-destructors -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -ffunction-sections -fdata-sections -Oz
    -Wall -Wextra -Werror -Wno-unknown-attributes)

# The program's sources that the build compiles with every variable in
# memory (toolchain/compile8086.py --variables-in-memory), from the source
# folder: the CPU kernels, the measured load, whose code is that of a C
# compiler of 1987, so that the reference machine takes the reference times
# (docs/dos.md).
set(QUORVALEN_DOS_IN_MEMORY_SOURCES src/cpu/cpu_kernels.cpp)
