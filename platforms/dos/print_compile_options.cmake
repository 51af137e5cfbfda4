# Prints the options that the DOS build compiles C++ with, one a line, for
# the scripts that compile as the build does:
#   cmake -P platforms/dos/print_compile_options.cmake
include(${CMAKE_CURRENT_LIST_DIR}/compile_options.cmake)
string(JOIN "\n" lines ${QUORVALEN_DOS_COMPILE_OPTIONS})
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
