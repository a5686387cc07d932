# Builds the Windows zip into a fresh temporary folder and checks its name
# and what it holds: mirk.exe, the README, the licence and the manual page
# as text, all in its top folder.
#
#   cmake -DBUILD_DIR=<build folder> -DCPACK=<cpack> -DVERSION=<version> -P check_zip.cmake

cmake_minimum_required(VERSION 3.21)

foreach(required BUILD_DIR CPACK VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()

set(tmp_root "$ENV{TMPDIR}")
if(tmp_root STREQUAL "")
  set(tmp_root "/tmp")
endif()
string(RANDOM LENGTH 10 tag)
set(out "${tmp_root}/mirk-zip-${tag}")
file(MAKE_DIRECTORY "${out}")

function(fail what)
  message(FATAL_ERROR "${what}\n(kept in ${out})")
endfunction()

execute_process(COMMAND "${CPACK}" -G ZIP -B "${out}" --config "${BUILD_DIR}/CPackConfig.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE err)
set(zip "${out}/mirk-${VERSION}-win64.zip")
if(NOT status EQUAL 0 OR NOT EXISTS "${zip}")
  fail("cpack -G ZIP did not make ${zip} (${status}):\n${log}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${zip}" RESULT_VARIABLE status OUTPUT_VARIABLE listed)
string(REGEX REPLACE "\n$" "" listed "${listed}")
string(REPLACE "\n" ";" listed "${listed}")
list(SORT listed)
set(wanted LICENSE README.md mirk-lsp.exe mirk-lsp.txt mirk.exe mirk.txt mirkdis.exe mirkdis.txt mirksim.exe mirksim.txt)
if(NOT listed STREQUAL wanted)
  fail("the zip holds ${listed}, not ${wanted}")
endif()
file(REMOVE_RECURSE "${out}")
