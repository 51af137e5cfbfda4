# The CPU tests' symbols of src/cpu/cpu_test_symbols.txt, for the builds that
# name them. Including this file reads the list into four lists of the same
# length, one entry per test in the tests' order:
#   QUORVALEN_CPU_TESTS    the tests
#   QUORVALEN_CPU_DRIVERS  their drivers' symbols
#   QUORVALEN_CPU_KERNELS  their kernels' symbols
#   QUORVALEN_CPU_CALLEES  the symbol of the routine that each kernel calls,
#                          or - for none
# quorvalen_write_cpu_test_symbols(HEADER) writes them as a C++ table,
# CPU_TEST_SYMBOLS, one CpuTestSymbols record per test (callee "" for none).
set(QUORVALEN_CPU_TEST_SYMBOLS ${CMAKE_CURRENT_LIST_DIR}/../src/cpu/cpu_test_symbols.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORVALEN_CPU_TEST_SYMBOLS})
file(STRINGS ${QUORVALEN_CPU_TEST_SYMBOLS} cpu_test_lines REGEX "^[^#]")
foreach(list TESTS DRIVERS KERNELS CALLEES)
  set(QUORVALEN_CPU_${list} "")
endforeach()
foreach(line ${cpu_test_lines})
  if(NOT line MATCHES "^([a-z]+) +([_A-Za-z0-9]+) +([_A-Za-z0-9]+) +([_A-Za-z0-9]+|-)$")
    message(FATAL_ERROR "${QUORVALEN_CPU_TEST_SYMBOLS}: '${line}' is not a test, its driver, "
                        "its kernel and its kernel's callee")
  endif()
  list(APPEND QUORVALEN_CPU_TESTS ${CMAKE_MATCH_1})
  list(APPEND QUORVALEN_CPU_DRIVERS ${CMAKE_MATCH_2})
  list(APPEND QUORVALEN_CPU_KERNELS ${CMAKE_MATCH_3})
  list(APPEND QUORVALEN_CPU_CALLEES ${CMAKE_MATCH_4})
endforeach()

function(quorvalen_write_cpu_test_symbols header)
  set(rows "")
  foreach(test driver kernel callee IN ZIP_LISTS QUORVALEN_CPU_TESTS QUORVALEN_CPU_DRIVERS
          QUORVALEN_CPU_KERNELS QUORVALEN_CPU_CALLEES)
    if(callee STREQUAL "-")
      set(callee "")
    endif()
    string(APPEND rows "    {\"${test}\", \"${driver}\", \"${kernel}\", \"${callee}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${header} CONTENT "// Written by the build from src/cpu/cpu_test_symbols.txt.
#pragma once

struct CpuTestSymbols {
    const char* test;
    const char* driver;
    const char* kernel;
    const char* callee; // \"\" when the kernel calls nothing
};

inline constexpr CpuTestSymbols CPU_TEST_SYMBOLS[] = {
${rows}};
")
endfunction()
