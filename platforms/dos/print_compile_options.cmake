# Prints what the DOS build compiles C++ with, one item a line, for the
# scripts that compile as the build does: its options,
#   cmake -P platforms/dos/print_compile_options.cmake
# or the program's sources that it compiles with every variable in memory,
#   cmake -DLIST=in-memory-sources -P platforms/dos/print_compile_options.cmake
include(${CMAKE_CURRENT_LIST_DIR}/compile_options.cmake)
if(LIST STREQUAL "in-memory-sources")
  set(items ${QUORVALEN_DOS_IN_MEMORY_SOURCES})
elseif(NOT DEFINED LIST)
  set(items ${QUORVALEN_DOS_COMPILE_OPTIONS})
else()
  message(FATAL_ERROR "no such list: ${LIST} (in-memory-sources, or none for the options)")
endif()
string(JOIN "\n" lines ${items})
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
