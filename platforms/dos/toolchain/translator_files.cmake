# The translator's files, listed once for the DOS build and the toolchain
# tests, which include this file:
#   QUORVALEN_TRANSLATOR        the translator's command
#   QUORVALEN_LAUNCHER          the compiler launcher (compile8086.py), which
#                               runs it and takes its header from the package
#   QUORVALEN_TRANSLATOR_FILES  what a translation depends on: the command,
#                               its package (translator/) and the registers'
#                               homes (registers.h)
#   QUORVALEN_LAUNCHER_FILES    what an object compiled through the launcher
#                               depends on: the launcher and the above
set(QUORVALEN_TRANSLATOR ${CMAKE_CURRENT_LIST_DIR}/msp430_to_8086.py)
set(QUORVALEN_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/compile8086.py)
file(GLOB translator_package CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/translator/*.py)
set(QUORVALEN_TRANSLATOR_FILES ${QUORVALEN_TRANSLATOR} ${translator_package}
    ${CMAKE_CURRENT_LIST_DIR}/registers.h)
set(QUORVALEN_LAUNCHER_FILES ${QUORVALEN_LAUNCHER} ${QUORVALEN_TRANSLATOR_FILES})
