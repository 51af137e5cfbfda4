# The portable program's sources, written once for the three editions'
# builds, which include this file: QUORVALEN_PROGRAM_SOURCES, every source
# of src/ in the order of their paths (the order the DOS and web builds link
# them in), and QUORVALEN_PROGRAM_ENTRY, the entry point among them, which
# the terminal build links apart from the library of the rest.
get_filename_component(quorvalen_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(GLOB_RECURSE QUORVALEN_PROGRAM_SOURCES CONFIGURE_DEPENDS ${quorvalen_source_root}/src/*.cpp)
set(QUORVALEN_PROGRAM_ENTRY ${quorvalen_source_root}/src/control/main.cpp)
