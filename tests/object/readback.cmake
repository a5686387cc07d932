# Reads the -TI and -TS object files of one source back with objcopy and
# checks that they hold the bytes of the -TB file at the same addresses:
# the -TB data with the gap of its forward ORG filled with zeros, as
# objcopy fills it. Skipped where objcopy is not found.
#
#   cmake -DMIRK=<program> -DSOURCE=<source> -DGAP_AFTER=<bytes before the gap>
#         [-DOBJCOPY=<objcopy>] -P readback.cmake

cmake_minimum_required(VERSION 3.21)

if(NOT OBJCOPY)
  message("SKIPPED: objcopy was not found")
  return()
endif()

set(tmp_root "$ENV{TMPDIR}")
if(tmp_root STREQUAL "")
  set(tmp_root "/tmp")
endif()
string(RANDOM LENGTH 10 tag)
set(work "${tmp_root}/mirk-readback-${tag}")
file(MAKE_DIRECTORY "${work}")
file(COPY_FILE "${SOURCE}" "${work}/prog.asm")

function(fail what)
  message(FATAL_ERROR "${what}\n(files kept in ${work})")
endfunction()

foreach(type B I S)
  execute_process(COMMAND "${MIRK}" prog -O -T${type} -Oprog.${type} WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    fail("mirk -T${type} ended with ${status}")
  endif()
endforeach()

# The -TB file: length (3 bytes, least significant first), origin, data.
file(READ "${work}/prog.B" binary HEX)
string(SUBSTRING "${binary}" 0 2 l0)
string(SUBSTRING "${binary}" 2 2 l1)
string(SUBSTRING "${binary}" 4 2 l2)
math(EXPR length "0x${l2}${l1}${l0}")
string(SUBSTRING "${binary}" 12 -1 data)
string(LENGTH "${data}" digits)
math(EXPR gap "${length} - ${digits} / 2")
math(EXPR head_digits "${GAP_AFTER} * 2")
string(SUBSTRING "${data}" 0 ${head_digits} head)
string(SUBSTRING "${data}" ${head_digits} -1 tail)
string(REPEAT "00" ${gap} zeros)
set(expected "${head}${zeros}${tail}")
if(gap LESS_EQUAL 0)
  fail("the source leaves no gap (length ${length}, data ${digits} digits)")
endif()

foreach(pair "I;ihex" "S;srec")
  list(GET pair 0 type)
  list(GET pair 1 format)
  execute_process(COMMAND "${OBJCOPY}" -I ${format} -O binary prog.${type} prog.${type}.bin
                  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    fail("objcopy -I ${format} refused the -T${type} file: ${errors}")
  endif()
  file(READ "${work}/prog.${type}.bin" read_back HEX)
  if(NOT read_back STREQUAL expected)
    fail("-T${type} read back by objcopy differs from -TB:\n  read back ${read_back}\n  expected  ${expected}")
  endif()
endforeach()

file(REMOVE_RECURSE "${work}")
