# Installs mirk into a fresh temporary prefix and checks what a user gets:
# the program under bin/, where it runs and assembles, the manual page
# under share/man/man1/, unchanged (compressed with gzip where gzip is
# found), and rendered by man when man is there, and the README and the
# licence under share/doc/mirk/.
#
#   cmake -DBUILD_DIR=<build folder> -DSOURCE_DIR=<source folder> -P check_install.cmake

cmake_minimum_required(VERSION 3.21)

foreach(required BUILD_DIR SOURCE_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "${required} is not set")
  endif()
endforeach()

set(tmp_root "$ENV{TMPDIR}")
if(tmp_root STREQUAL "")
  set(tmp_root "/tmp")
endif()
string(RANDOM LENGTH 10 tag)
set(prefix "${tmp_root}/mirk-install-${tag}")
file(MAKE_DIRECTORY "${prefix}")

# Every failure keeps the prefix for a look and names it.
function(fail what)
  message(FATAL_ERROR "${what}\n(installed tree kept in ${prefix})")
endfunction()

execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install failed (${status}):\n${out}${err}")
endif()

set(program "${prefix}/bin/mirk")
find_program(GZIP gzip)
if(GZIP)
  set(page "${prefix}/share/man/man1/mirk.1.gz")
  set(page_suffix ".gz")
else()
  set(page "${prefix}/share/man/man1/mirk.1")
  set(page_suffix "")
endif()
set(docs "${prefix}/share/doc/mirk")
foreach(file IN ITEMS "${program}" "${page}" "${prefix}/bin/mirkdis" "${prefix}/share/man/man1/mirkdis.1${page_suffix}"
                      "${prefix}/bin/mirksim" "${prefix}/share/man/man1/mirksim.1${page_suffix}"
                      "${prefix}/bin/mirk-lsp" "${prefix}/share/man/man1/mirk-lsp.1${page_suffix}"
                      "${docs}/README.md" "${docs}/LICENSE")
  if(NOT EXISTS "${file}")
    fail("not installed: ${file}")
  endif()
endforeach()
# The Debian package's own documents stay out of a plain install.
foreach(file IN ITEMS copyright changelog.Debian.gz)
  if(EXISTS "${docs}/${file}")
    fail("installed, but only meant for the Debian package: ${docs}/${file}")
  endif()
endforeach()
foreach(file IN ITEMS README.md LICENSE)
  file(READ "${SOURCE_DIR}/${file}" written)
  file(READ "${docs}/${file}" installed)
  if(NOT written STREQUAL installed)
    fail("the installed ${file} differs from the one in the sources")
  endif()
endforeach()

# The installed program shows its usage without arguments, with status 1 ...
execute_process(COMMAND "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out MATCHES "USAGE:MIRK sourcefile\\[\\.ext\\] \\[options\\]")
  fail("the installed mirk without arguments gave status ${status} and printed:\n${out}${err}")
endif()

# ... and assembles: NOP is the byte 00, in the binary layout after the
# 3-byte length 1 and the 3-byte origin 0.
set(work "${prefix}/work")
file(MAKE_DIRECTORY "${work}")
file(WRITE "${work}/one.asm" " NOP\n END\n")
execute_process(COMMAND "${program}" one.asm -O -TB WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS "${work}/one.obj")
  fail("the installed mirk did not assemble one.asm (status ${status}):\n${out}${err}")
endif()
file(READ "${work}/one.obj" object HEX)
if(NOT object STREQUAL "01000000000000")
  fail("one.obj holds ${object}, not 01 00 00 00 00 00 00")
endif()

# The page is installed as written; compressed, without a name or a time
# stamp in its gzip header (its flags byte, the fourth, is 0, and so are
# the four bytes of the time).
file(READ "${SOURCE_DIR}/doc/mirk.1" written)
if(GZIP)
  file(READ "${page}" head LIMIT 8 HEX)
  if(NOT head STREQUAL "1f8b080000000000")
    fail("the page is not compressed with gzip -n: it begins ${head}")
  endif()
  execute_process(COMMAND "${GZIP}" -dc "${page}" OUTPUT_VARIABLE installed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("gzip -dc ${page} failed (${status})")
  endif()
else()
  file(READ "${page}" installed)
endif()
if(NOT written STREQUAL installed)
  fail("the installed page differs from doc/mirk.1")
endif()

# man renders it, with every section a user looks for.
find_program(MAN man)
if(NOT MAN)
  message(STATUS "man is not installed: the page is not rendered")
else()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env MANPAGER=cat PAGER=cat MANWIDTH=80 "${MAN}" -l "${page}"
    RESULT_VARIABLE status OUTPUT_VARIABLE shown ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("man -l failed (${status}):\n${err}")
  endif()
  foreach(heading IN ITEMS NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES)
    if(NOT shown MATCHES "\n${heading}\n")
      fail("the rendered page has no ${heading} section:\n${shown}")
    endif()
  endforeach()
  if(NOT shown MATCHES "mirk - cross-assembler for the SC62015")
    fail("the rendered page has no name line:\n${shown}")
  endif()
endif()

# groff, when it is there, finds nothing to warn about in the page.
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww -z "${SOURCE_DIR}/doc/mirk.1"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    fail("groff warns about the page:\n${warnings}")
  endif()
endif()

file(REMOVE_RECURSE "${prefix}")
