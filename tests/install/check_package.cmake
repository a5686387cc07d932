# Builds the Debian package into a fresh temporary folder and checks that
# it holds the program and the manual page under /usr. Prints SKIPPED when
# this host has no dpkg-deb to build or read a package with.
#
#   cmake -DBUILD_DIR=<build folder> -DCPACK=<cpack> -P check_package.cmake

cmake_minimum_required(VERSION 3.25)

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

file(GLOB packages "${out_dir}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  fail("expected one .deb in ${out_dir}, found: ${packages}")
endif()

execute_process(COMMAND "${DPKG_DEB}" -c ${packages} RESULT_VARIABLE status OUTPUT_VARIABLE contents ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("dpkg-deb -c failed (${status}):\n${err}")
endif()
foreach(file IN ITEMS ./usr/bin/mirk ./usr/share/man/man1/mirk.1)
  string(REPLACE "." "\\." pattern "${file}")
  if(NOT contents MATCHES " ${pattern}\n")
    fail("the package does not hold ${file}:\n${contents}")
  endif()
endforeach()

execute_process(COMMAND "${DPKG_DEB}" -f ${packages} Package RESULT_VARIABLE status OUTPUT_VARIABLE name)
string(STRIP "${name}" name)
if(NOT name STREQUAL "mirk")
  fail("the package is named '${name}', not mirk")
endif()

file(REMOVE_RECURSE "${out_dir}")
