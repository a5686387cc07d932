# Every program of examples/ assembled and run by mirksim, with the result
# that its comments promise expected.
#   cmake -DMIRK=... -DMIRKSIM=... -DSOURCE_DIR=... -DEXAMPLE=name -P check_examples.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../scratch_folder.cmake")

# For each example: the routine called and what it leaves, from its
# comments. The stack lies in the machine's RAM, clear of the programs.
set(stack --reg S=0BFF00H)
string(REPEAT "AA" 64 filled)
string(REPEAT "20" 21 blanks)
if(EXAMPLE STREQUAL "bcdadd")
  # 12345678 + 29876543 = 42222221, written to RESULT.
  set(run --call BCDADD --expect-mem RESULT=42222221 --expect-mem FIRST=12345678 --expect-mem SECOND=29876543 --expect C=0)
elseif(EXAMPLE STREQUAL "fill")
  # 64 bytes of AAh at B9000h, copied to B9100h, and nothing past them.
  set(run --call START --expect-mem 0B9000H=${filled} --expect-mem 0B9100H=${filled} --expect-mem 0B9040H=00
      --expect-mem 0B9140H=00)
elseif(EXAMPLE STREQUAL "lookup")
  # Key 56h maps to 78h, whose low digit is the character '8'.
  set(run --call MAIN --expect A=38H)
elseif(EXAMPLE STREQUAL "macdemo")
  # The 32 characters of the line: the message, then blanks.
  set(run --call START --expect-mem 0B9000H=48656C6C6F2C2045353030${blanks} --expect-mem 0B9020H=00)
elseif(EXAMPLE STREQUAL "prepx")
  # The total 00FFFFFFh plus the step 1, the lowest byte first: 01000000h,
  # and A the highest byte of the new total, loaded twice.
  set(run --call ADDSTEP --iram 20H=FFFFFF00 --iram 30H=01000000 --expect-iram 20H=00000001 --expect-iram 30H=01000000
      --expect A=1 --expect C=0 --expect-iram 0EDH=2030)
else()
  fail("no result is expected of examples/${EXAMPLE}.asm: add what its comments promise to ${CMAKE_CURRENT_LIST_FILE}")
endif()

scratch_folder(dir mirksim-example-)
file(GLOB sources "${SOURCE_DIR}/examples/*")
file(COPY ${sources} DESTINATION "${dir}")
execute_process(COMMAND "${MIRK}" ${EXAMPLE} -O -L -S WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("mirk ${EXAMPLE} -O -L -S failed: ${rc}\n${out}")
endif()
execute_process(COMMAND "${MIRKSIM}" ${EXAMPLE}.obj --symbols ${EXAMPLE}.lst ${stack} ${run}
                WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^end: return at ")
  fail("mirksim ${EXAMPLE}.obj ${run}: status ${rc}\n${out}${err}")
endif()
file(REMOVE_RECURSE "${dir}")
