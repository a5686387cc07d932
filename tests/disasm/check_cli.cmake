# The mirkdis program as a user runs it: the README's example (an example
# program's object disassembled with -o and assembled again to the same
# object), a raw image with --origin and --listing on standard output, a
# file refused as a header object, option values that the options do not
# take, a folder as an input, an output that is an input, an entry outside
# the image, with their messages and exit status; the layouts that the
# usage names; the Intel HEX and S-records of a program at address 0;
# --threads and --version; and a source that cannot be written.
#   cmake -DMIRK=... -DMIRKDIS=... -DSOURCE_DIR=... -DVERSION=... -P check_cli.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../scratch_folder.cmake")

scratch_folder(dir mirkdis-cli-)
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
# Option values that the options do not take are a wrong command line:
# status 2 and a message that names the value, before any file is read.
# Each row: the arguments (a ;-list), then the message.
set(bad_values
    "--layout|Q|x" "--layout: \"Q\" is none of raw, header, B, H, Z, F, I, S"
    "--origin|xyz|raw.bin" "--origin: \"xyz\" is no address"
    "--data|10-5|raw.bin" "--data: \"10-5\" ends before it starts"
    "--data|10|raw.bin" "--data: \"10\" is not START-END"
    "--data|1-x|raw.bin" "--data: \"x\" is no address"
    "--entry|junk|raw.bin" "--entry: \"junk\" is no address"
    "raw.bin|-o" "-o needs a value"
    "raw.bin|--symbols" "--symbols needs a value")
list(LENGTH bad_values count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR m "${i} + 1")
  list(GET bad_values ${i} args)
  list(GET bad_values ${m} message)
  string(REPLACE "|" ";" args "${args}")
  execute_process(COMMAND "${MIRKDIS}" ${args} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR NOT err STREQUAL "mirkdis: ${message}\n")
    fail("mirkdis ${args} gave ${rc}:\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND "${MIRKDIS}" --bogus raw.bin WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "^mirkdis: unknown option --bogus\nusage: mirkdis ")
  fail("--bogus gave ${rc}:\n${err}")
endif()
execute_process(COMMAND "${MIRKDIS}" --help WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
set(layouts "\n  --layout NAME      FILE is in layout NAME: raw, header, B, H, Z, F,\n                     I (Intel HEX) or S (S-records)\n  --listing ")
string(FIND "${out}" "${layouts}" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  fail("mirkdis --help gave ${rc}:\n${out}")
endif()

# A folder as the image or as the symbol file: refused with status 1.
file(MAKE_DIRECTORY "${dir}/folder")
foreach(args IN ITEMS "folder" "--symbols;folder;raw.bin")
  execute_process(COMMAND "${MIRKDIS}" ${args} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL "mirkdis: folder is a folder, not a file\n")
    fail("mirkdis ${args} gave ${rc}:\n${out}${err}")
  endif()
endforeach()

# An output that is a file the run reads, by any spelling or through a
# link, is refused with status 1, and the file stays as it was.
file(WRITE "${dir}/names.txt" "START 1000H\n")
file(CREATE_LINK raw.bin "${dir}/raw-link.bin" RESULT link_rc SYMBOLIC)
get_filename_component(dir_name "${dir}" NAME)
set(outputs "raw.bin" "./raw.bin" "../${dir_name}/raw.bin")
if(link_rc EQUAL 0)
  list(APPEND outputs "raw-link.bin")
endif()
foreach(output IN LISTS outputs)
  execute_process(COMMAND "${MIRKDIS}" --origin 1000H raw.bin -o "${output}" WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  file(READ "${dir}/raw.bin" still)
  if(NOT rc EQUAL 1 OR NOT err STREQUAL "mirkdis: cannot write ${output}: it is the file raw.bin that is read\n" OR NOT still STREQUAL "ABC ")
    fail("-o ${output} over the image gave ${rc}:\n${err}")
  endif()
endforeach()
execute_process(COMMAND "${MIRKDIS}" --origin 1000H --symbols names.txt raw.bin -o names.txt WORKING_DIRECTORY "${dir}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ "${dir}/names.txt" still)
if(NOT rc EQUAL 1 OR NOT err STREQUAL "mirkdis: cannot write names.txt: it is the file names.txt that is read\n"
   OR NOT still STREQUAL "START 1000H\n")
  fail("-o over the symbol file gave ${rc}:\n${err}")
endif()

# An entry outside the image decodes nothing: said on standard error; the
# image is data, and the run succeeds.
execute_process(COMMAND "${MIRKDIS}" --origin 1000H --entry 2000H raw.bin WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "\tORG\t001000H\n\tPRE_ON\n\tDB\t'ABC '\n\tEND\n"
   OR NOT err STREQUAL "mirkdis: --entry 002000h lies outside the image: no code is decoded from it\n")
  fail("--entry 2000H outside the image gave ${rc}:\n${out}${err}")
endif()

# A program without ORG starts at address 0: its Intel HEX and S-record
# files are read back, and the source assembles to the same file.
file(WRITE "${dir}/at0.asm" "\tMV\tA,12H\n\tRET\n\tEND\n")
foreach(type IN ITEMS I S)
  execute_process(COMMAND "${MIRK}" at0 -O -T${type} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_QUIET)
  file(RENAME "${dir}/at0.obj" "${dir}/at0-${type}.obj")
  execute_process(COMMAND "${MIRKDIS}" at0-${type}.obj -o again.asm WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc2 ERROR_VARIABLE err)
  execute_process(COMMAND "${MIRK}" again -O -T${type} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc3 OUTPUT_QUIET)
  file(SHA256 "${dir}/at0-${type}.obj" first)
  file(SHA256 "${dir}/again.obj" second)
  if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT rc3 EQUAL 0 OR NOT first STREQUAL second)
    fail("-T${type} of a program at address 0 gave ${rc} ${rc2} ${rc3}:\n${err}")
  endif()
endforeach()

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
  if(NOT rc EQUAL 2 OR NOT err STREQUAL "mirkdis: --threads: \"${count}\" is no number of threads from 1 up\n")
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
