# The mirkdis program as a user runs it: the README's example (an example
# program's object disassembled with -o and assembled again to the same
# object), a raw image with --origin and --listing on standard output, a
# file refused as a header object and an unknown layout name, with their
# messages and exit status; the layouts that the usage names; --threads
# and --version; and a source that cannot be written.
#   cmake -DMIRK=... -DMIRKDIS=... -DSOURCE_DIR=... -DVERSION=... -P check_cli.cmake
function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

string(RANDOM LENGTH 8 tag)
set(dir "$ENV{TMPDIR}")
if(NOT dir)
  set(dir "/tmp")
endif()
set(dir "${dir}/mirkdis-cli-${tag}")
file(MAKE_DIRECTORY "${dir}")
file(COPY "${SOURCE_DIR}/examples/fill.asm" DESTINATION "${dir}")

execute_process(COMMAND "${MIRK}" fill -O WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  fail("mirk fill -O failed: ${rc}")
endif()
execute_process(COMMAND "${MIRKDIS}" fill.obj -o fill2.asm WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  fail("mirkdis fill.obj -o fill2.asm: ${rc}\n${out}${err}")
endif()
execute_process(COMMAND "${MIRK}" fill2 -O WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_QUIET)
file(SHA256 "${dir}/fill.obj" first)
file(SHA256 "${dir}/fill2.obj" second)
if(NOT rc EQUAL 0 OR NOT first STREQUAL second)
  fail("the disassembled fill.asm does not assemble to the same object")
endif()

# "ABC " at 1000h: 41 42 43 is ADD (BP+42H),43H, and 20 is no instruction.
file(WRITE "${dir}/raw.bin" "ABC ")
execute_process(COMMAND "${MIRKDIS}" --origin 1000H --listing raw.bin WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out)
set(expected "\tORG\t001000H\n\tPRE_ON\n\tADD\t(BP+42H),43H\t; 001000: 41 42 43\n\tDB\t20H\t; 001003: 20\n\tEND\n")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  fail("mirkdis --origin 1000H --listing raw.bin gave ${rc}:\n${out}")
endif()

# A file named as a header object that is none.
execute_process(COMMAND "${MIRKDIS}" --layout header --origin 0 "${SOURCE_DIR}/examples/fill.asm" WORKING_DIRECTORY "${dir}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^mirkdis: .*fill.asm: the file does not start with the 16-byte object header\n$")
  fail("a source named as a header object gave ${rc}:\n${out}${err}")
endif()
execute_process(COMMAND "${MIRKDIS}" --layout Q x WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err STREQUAL "mirkdis: --layout: \"Q\" is none of raw, header, B, H, Z, F, I, S\n")
  fail("--layout Q gave ${rc}:\n${err}")
endif()
execute_process(COMMAND "${MIRKDIS}" --help WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
set(layouts "\n  --layout NAME      FILE is in layout NAME: raw, header, B, H, Z, F,\n                     I (Intel HEX) or S (S-records)\n  --listing ")
string(FIND "${out}" "${layouts}" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  fail("mirkdis --help gave ${rc}:\n${out}")
endif()

# A raw image of 200000 bytes, four pieces of 64 KiB: the same source on
# one thread and on three.
string(REPEAT "ABC " 50000 text)
file(WRITE "${dir}/big.bin" "${text}")
execute_process(COMMAND "${MIRKDIS}" --origin 0 --threads 1 big.bin -o one.asm WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc)
execute_process(COMMAND "${MIRKDIS}" --origin 0 --threads 3 big.bin -o three.asm WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc3)
file(SHA256 "${dir}/one.asm" one)
file(SHA256 "${dir}/three.asm" three)
if(NOT rc EQUAL 0 OR NOT rc3 EQUAL 0 OR NOT one STREQUAL three)
  fail("--threads 1 and --threads 3 gave ${rc} and ${rc3}, or different sources")
endif()
foreach(count IN ITEMS 0 x 2x -1)
  execute_process(COMMAND "${MIRKDIS}" --threads "${count}" raw.bin WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "mirkdis: --threads: \"${count}\" is no number of threads from 1 up\n")
    fail("--threads \"${count}\" gave ${rc}:\n${err}")
  endif()
endforeach()
execute_process(COMMAND "${MIRKDIS}" --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "mirkdis ${VERSION}\n")
  fail("--version gave ${rc}: ${out}")
endif()

# A source that cannot be written: the message and status 1.
if(EXISTS /dev/full)
  execute_process(COMMAND "${MIRKDIS}" --origin 0 big.bin -o /dev/full WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "mirkdis: cannot write /dev/full\n")
    fail("-o /dev/full gave ${rc}:\n${err}")
  endif()
endif()
file(REMOVE_RECURSE "${dir}")
