# Where a build puts what the scripts start or read: each product is
# recorded where it is defined, and the build writes the list to
# built-paths.txt in its build folder, one NAME=PATH line each, which
# scripts/built-path.sh reads. A script names the build folder and the
# product, never a place inside the folder, so that a change of the build's
# layout reaches every launcher. Included by the three editions' builds.

# quorvalen_record_path(NAME PATH): PATH may be a generator expression, such
# as $<TARGET_FILE:target>.
function(quorvalen_record_path name path)
  set_property(GLOBAL APPEND PROPERTY QUORVALEN_BUILT_PATHS "${name}=${path}")
endfunction()

# quorvalen_write_built_paths(): after every product has been recorded.
function(quorvalen_write_built_paths)
  get_property(entries GLOBAL PROPERTY QUORVALEN_BUILT_PATHS)
  list(JOIN entries "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/built-paths.txt CONTENT "${lines}\n")
endfunction()
