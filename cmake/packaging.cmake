# Debian packages from `cpack -G DEB`, one per installation component:
#
#   component    package          contents
#   runtime      libtessary0      the shared library (libtessary.so.0)
#   development  libtessary-dev   header, static library, the .so link,
#                                 CMake package and tessary.pc
#   tessary      tessary          the command-line tool, its completion and
#                                 manual pages
#
# Each has a DEP-5 copyright file (from LICENSE) and changelog.Debian.gz in
# /usr/share/doc/<package>; these are installed for the packages only
# (EXCLUDE_FROM_ALL: a plain `cmake --install` leaves them out). Binaries are
# stripped and the library package carries shlibs and the ldconfig trigger
# (CPack's own postinst and postrm also call ldconfig, which lintian notes
# with a warning).
# The maintainer field names the project; its address is in the reserved
# .invalid domain (RFC 2606) because the project has no mailing list, and
# a package needs an address.
set(TESSARY_DEB_MAINTAINER "tessary developers <maintainers@tessary.invalid>")
set(TESSARY_DEB_RELEASE 1)
set(TESSARY_DEB_VERSION "${PROJECT_VERSION}-${TESSARY_DEB_RELEASE}")

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE tessary_license)
set(TESSARY_COPYRIGHT_YEAR "")
set(TESSARY_COPYRIGHT_HOLDER "")
foreach(line IN LISTS tessary_license)
  if(line MATCHES "^YEAR: *(.+)$")
    set(TESSARY_COPYRIGHT_YEAR ${CMAKE_MATCH_1})
  elseif(line MATCHES "^COPYRIGHT HOLDER: *(.+)$")
    set(TESSARY_COPYRIGHT_HOLDER ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT TESSARY_COPYRIGHT_YEAR OR NOT TESSARY_COPYRIGHT_HOLDER)
  message(FATAL_ERROR "LICENSE: expected the lines 'YEAR: ...' and 'COPYRIGHT HOLDER: ...'")
endif()
set(tessary_deb_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${tessary_deb_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${tessary_deb_dir}/changelog.Debian @ONLY)
find_program(TESSARY_GZIP gzip)
set(tessary_deb_docs ${tessary_deb_dir}/copyright)
if(TESSARY_GZIP)
  # -n: no name or time stamp, so the package's bytes depend on its contents only.
  execute_process(COMMAND ${TESSARY_GZIP} -9n -c INPUT_FILE ${tessary_deb_dir}/changelog.Debian
                  OUTPUT_FILE ${tessary_deb_dir}/changelog.Debian.gz RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    list(APPEND tessary_deb_docs ${tessary_deb_dir}/changelog.Debian.gz)
  endif()
endif()

set(tessary_components runtime development)
if(TESSARY_CLI)
  list(APPEND tessary_components tessary)
endif()
set(tessary_pkg_runtime libtessary0)
set(tessary_pkg_development libtessary-dev)
set(tessary_pkg_tessary tessary)
foreach(c IN LISTS tessary_components)
  install(FILES ${tessary_deb_docs} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${tessary_pkg_${c}}
          COMPONENT ${c} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VENDOR "tessary developers")
set(CPACK_PACKAGE_CONTACT "${TESSARY_DEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${tessary_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TESSARY_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSARY_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Descriptions: the synopsis, then lines of text; an empty line separates
# paragraphs (CPack indents them as the control file wants).
set(tessary_about
  "tessary draws random numbers fast and reproducibly: fourteen bit-generator\n"
  "engines (xoshiro and their eight-lane SIMD forms, PCG64-DXSM, sfc64,\n"
  "squares64, Philox, ChaCha20, ranlux++ and more) with integer, continuous\n"
  "and discrete samplers that give the same numbers on every platform.\n"
  "Generators are seeded from a seed and a spawn key for independent\n"
  "parallel streams, and can be copied, jumped, saved and restored.\n\n")
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "fast, reproducible random numbers - shared library\n" ${tessary_about}
  "This package contains the shared library.")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "fast, reproducible random numbers - development files\n" ${tessary_about}
  "This package contains the C header, the static library and the files for\n"
  "CMake (find_package(tessary)) and pkg-config.")
string(CONCAT CPACK_DEBIAN_TESSARY_DESCRIPTION
  "fast, reproducible random numbers - command-line tool\n" ${tessary_about}
  "This package contains the command-line tool tessary, which writes words,\n"
  "streams and draws from every law as text or binary, and saves and loads\n"
  "generators.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtessary0)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The dynamic linker's cache is rebuilt through dpkg's ldconfig trigger.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtessary-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The static library and the CMake package need BLAS and LAPACK.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libtessary0 (= ${TESSARY_DEB_VERSION}), liblapack-dev | liblapack.so, libblas-dev | libblas.so")
set(CPACK_DEBIAN_TESSARY_PACKAGE_NAME tessary)
set(CPACK_DEBIAN_TESSARY_PACKAGE_SECTION math)
include(CPack)
