# Installing and packaging: `cmake --install` puts the program in bin/ and its
# manual page in share/man/man1/; `cpack -G DEB` makes the Debian package of
# the same, with the copyright file and the changelog that Debian asks for.
include(GNUInstallDirs)

# The changelog's latest entry names the version that the package gets, so
# a new version in CMakeLists.txt needs its entry before anything is built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^quorvalen \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for version "
                      "${PROJECT_VERSION}, the project's version: add one")
endif()

# The release's date is that of the latest entry, on its trailer line
# (" -- NAME <MAIL>  Tue, 22 Dec 2026 16:30:00 +0000"); the manual page
# carries it as 2026-12-22.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_trailer REGEX "^ -- "
  LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry's trailer line has no date "
                      "of the form 'Tue, 22 Dec 2026 16:30:00 +0000'")
endif()
set(release_day ${CMAKE_MATCH_1})
set(release_year ${CMAKE_MATCH_3})
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${CMAKE_MATCH_2} month_index)
if(month_index LESS 0)
  message(FATAL_ERROR "packaging/changelog: '${CMAKE_MATCH_2}' is no month")
endif()
math(EXPR release_month "${month_index} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" release_month ${release_month})
string(REGEX REPLACE "^([0-9])$" "0\\1" release_day ${release_day})
set(QUORVALEN_RELEASE_DATE ${release_year}-${release_month}-${release_day})
# A new entry makes the build read the changelog again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)

# The manual page is installed compressed, as man reads it and Debian wants
# it: gzip without a name or time stamp, so that the same page gives the same
# bytes. It is made with the program, so that installing never finds it
# missing. Its version is the project's and its date the release's, put in
# here.
set(QUORVALEN_DOC_BUILD_DIR ${PROJECT_BINARY_DIR}/doc)
set(QUORVALEN_MAN_PAGE ${PROJECT_BINARY_DIR}/man/quorvalen.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/quorvalen.1.in ${QUORVALEN_MAN_PAGE} @ONLY)
quorvalen_record_path(man_page ${QUORVALEN_MAN_PAGE})
function(quorvalen_gzip source output)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVALEN_DOC_BUILD_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QUORVALEN_DOC_BUILD_DIR}/${name}
    COMMAND gzip -9 -n -f ${QUORVALEN_DOC_BUILD_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E rename ${QUORVALEN_DOC_BUILD_DIR}/${name}.gz ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
quorvalen_gzip(${QUORVALEN_MAN_PAGE} ${QUORVALEN_DOC_BUILD_DIR}/quorvalen.1.gz)
quorvalen_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${QUORVALEN_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(quorvalen_docs
  DEPENDS ${QUORVALEN_DOC_BUILD_DIR}/quorvalen.1.gz ${QUORVALEN_DOC_BUILD_DIR}/changelog.gz)
add_dependencies(quorvalen quorvalen_docs)

# The package takes the program and its pages as the build made them
# (./run.sh builds them), rather than building every target first, the tests
# and benchmarks of a test build included.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS quorvalen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUORVALEN_DOC_BUILD_DIR}/quorvalen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package's own documents go only into the package.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${QUORVALEN_DOC_BUILD_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian_docs EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvalen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvalen developers")
set(CPACK_PACKAGE_CONTACT "Quorvalen developers <developers@quorvalen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode CPU and hard disk benchmark in the manner of a 1987 PC")
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvalen shows, in an 80 by 25 terminal, the screens of a benchmark as a
PC of 1987 showed them: a block-letter banner, five introduction pages, a
name prompt, the drive question, a percent-complete bar while the tests
run, and a ranked, coloured table against five reference machines.

It times three CPU tests (a recursive Fibonacci computation, a byte-by-byte
buffer fill and the sieve of Eratosthenes) and, on a chosen drive, five
disk tests of whole 512-byte sectors on a 2 MB test file, with direct and
synchronous transfers where the file system allows them.")
# The program and its manual page from the default install, and the
# package's documents.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian_docs;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project-config.cmake)
include(CPack)
