# Cross compilation for the DOS executable: 8086 code in the DOS small
# model. clang compiles each source for the MSP430, whose data model is the
# small model's (16-bit int and pointers); the launcher (toolchain/
# compile8086.py) translates its assembly into 8086 assembly and has GNU as
# assemble it; lld links. The result runs without any C library.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR msp430)

# The clang to compile with: Debian's clang++ unless QUORVALEN_DOS_CLANG
# names another, such as clang++-19 (CMakeLists.txt says which it takes).
set(QUORVALEN_DOS_CLANG clang++ CACHE STRING "The clang++ of the DOS build")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVALEN_DOS_CLANG)
string(REGEX REPLACE "\\+\\+" "" dos_clang_c "${QUORVALEN_DOS_CLANG}")
set(CMAKE_C_COMPILER ${dos_clang_c})
set(CMAKE_CXX_COMPILER ${QUORVALEN_DOS_CLANG})
set(CMAKE_ASM_COMPILER ${dos_clang_c})
set(CMAKE_C_COMPILER_TARGET msp430)
set(CMAKE_CXX_COMPILER_TARGET msp430)
set(CMAKE_ASM_COMPILER_TARGET msp430)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain/translator_files.cmake)
set(CMAKE_CXX_COMPILER_LAUNCHER ${QUORVALEN_LAUNCHER})
# CMake has no launcher for assembly: the rule itself puts it in front.
set(CMAKE_ASM_COMPILE_OBJECT "${QUORVALEN_LAUNCHER} <CMAKE_ASM_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")

# Nothing can be linked and run before the runtime exists.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
