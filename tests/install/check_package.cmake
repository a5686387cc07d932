# Builds the Debian package into a fresh temporary folder and checks that
# it holds the program, the manual page and the documents under /usr, and
# that the program in it is stripped and uses the system's shared
# libraries. Prints SKIPPED when this host has no dpkg-deb to build or
# read a package with.
#
# With -DLINTIAN=ON it runs lintian on the package instead, prints what
# lintian says, and fails on any error; SKIPPED when lintian is not
# installed, or when the build links the program statically (that build is
# for the tarball, not for a Debian package).
#
#   cmake -DBUILD_DIR=<build folder> -DCPACK=<cpack> [-DSTATIC=ON] [-DLINTIAN=ON] -P check_package.cmake

cmake_minimum_required(VERSION 3.21)

foreach(required BUILD_DIR CPACK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB OR NOT EXISTS "${CPACK}")
  message("SKIPPED: no dpkg-deb or cpack on this host")
  return()
endif()
if(LINTIAN)
  find_program(LINTIAN_PROGRAM lintian)
  if(NOT LINTIAN_PROGRAM)
    message("SKIPPED: lintian is not installed, the package is not checked with it")
    return()
  endif()
  if(STATIC)
    message("SKIPPED: this build links the program statically (MIRK_STATIC), which is for the tarball")
    return()
  endif()
endif()

set(tmp_root "$ENV{TMPDIR}")
if(tmp_root STREQUAL "")
  set(tmp_root "/tmp")
endif()
string(RANDOM LENGTH 10 tag)
set(out_dir "${tmp_root}/mirk-package-${tag}")
file(MAKE_DIRECTORY "${out_dir}")

function(fail what)
  message(FATAL_ERROR "${what}\n(package folder kept in ${out_dir})")
endfunction()

execute_process(
  COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${out_dir}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cpack -G DEB failed (${status}):\n${out}${err}")
endif()

file(GLOB package "${out_dir}/*.deb")
list(LENGTH package count)
if(NOT count EQUAL 1)
  fail("expected one .deb in ${out_dir}, found: ${package}")
endif()

if(LINTIAN)
  # Every tag with its explanation; the run fails on errors ("E:" lines)
  # only, and lintian's own status is not used, since it depends on the
  # lintian version's settings for warnings.
  execute_process(COMMAND "${LINTIAN_PROGRAM}" --display-info --pedantic ${package}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE err)
  message("lintian ${package}:\n${report}${err}")
  if(report MATCHES "(^|\n)E: ")
    fail("lintian reports errors")
  endif()
  if(NOT status EQUAL 0 AND NOT status EQUAL 1)
    fail("lintian did not run (status ${status})")
  endif()
  file(REMOVE_RECURSE "${out_dir}")
  return()
endif()

execute_process(COMMAND "${DPKG_DEB}" -c ${package} RESULT_VARIABLE status OUTPUT_VARIABLE contents ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("dpkg-deb -c failed (${status}):\n${err}")
endif()
foreach(file IN ITEMS ./usr/bin/mirk ./usr/share/man/man1/mirk.1.gz
                      ./usr/bin/mirkdis ./usr/share/man/man1/mirkdis.1.gz
                      ./usr/bin/mirksim ./usr/share/man/man1/mirksim.1.gz
                      ./usr/bin/mirk-lsp ./usr/share/man/man1/mirk-lsp.1.gz
                      ./usr/share/doc/mirk/README.md ./usr/share/doc/mirk/copyright
                      ./usr/share/doc/mirk/changelog.Debian.gz)
  string(REPLACE "." "\\." pattern "${file}")
  if(NOT contents MATCHES " ${pattern}\n")
    fail("the package does not hold ${file}:\n${contents}")
  endif()
endforeach()
# The licence text is in the copyright file; a second copy is not wanted.
if(contents MATCHES "/LICENSE\n")
  fail("the package holds LICENSE besides the copyright file:\n${contents}")
endif()

foreach(field IN ITEMS Package Maintainer Description)
  execute_process(COMMAND "${DPKG_DEB}" -f ${package} ${field} OUTPUT_VARIABLE value)
  string(STRIP "${value}" ${field})
endforeach()
if(NOT Package STREQUAL "mirk")
  fail("the package is named '${Package}', not mirk")
endif()
if(NOT Maintainer MATCHES "^the mirk developers <[^ @<>]+@[^ @<>]+\\.[a-z]+>$")
  fail("the maintainer '${Maintainer}' is not a name with an address")
endif()
# A summary line and an extended description below it.
if(NOT Description MATCHES "^[^\n]+\n [^\n]+")
  fail("the description has no extended part:\n${Description}")
endif()

# The program: stripped, and linked against the shared C library, when
# `file` is there to tell.
execute_process(COMMAND "${DPKG_DEB}" -x ${package} "${out_dir}/root" RESULT_VARIABLE status)
find_program(FILE_PROGRAM file)
if(FILE_PROGRAM AND NOT STATIC)
  execute_process(COMMAND "${FILE_PROGRAM}" -b "${out_dir}/root/usr/bin/mirk" OUTPUT_VARIABLE kind)
  if(NOT kind MATCHES "dynamically linked" OR NOT kind MATCHES ", stripped")
    fail("the packaged program is not a stripped dynamically linked one: ${kind}")
  endif()
endif()

file(REMOVE_RECURSE "${out_dir}")
