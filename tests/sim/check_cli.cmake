# mirksim as a user runs it: an example program called as a routine with
# its result expected, a failing expectation, a test file with a passing
# and a failing case (plain and TAP), the state written, read back and
# written again to the same text, the trace, and bad input refused with
# status 2.
#   cmake -DMIRK=... -DMIRKSIM=... -DSOURCE_DIR=... -P check_cli.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../scratch_folder.cmake")

scratch_folder(dir mirksim-cli-)
file(COPY "${SOURCE_DIR}/examples/fill.asm" DESTINATION "${dir}")
execute_process(COMMAND "${MIRK}" fill -O -S -L WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  fail("mirk fill -O -S -L failed: ${rc}")
endif()

function(sim expected_rc expected_out)
  execute_process(COMMAND "${MIRKSIM}" ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc OR NOT "${out}${err}" MATCHES "${expected_out}")
    fail("mirksim ${ARGN}: status ${rc}, wanted ${expected_rc}\n${out}${err}\nwanted to match: ${expected_out}")
  endif()
endfunction()

# fill.asm fills 64 bytes at B9000 with AAh and copies them to B9100.
sim(0 "end: return at B8000"
    fill.obj --symbols fill.lst --reg S=0BFF00H --call START --expect A=0AAH --expect X=0B9040H --expect S=0BFF00H
    --expect-mem 0B913FH=AA --expect-mem TARGET=AAAA)
sim(1 "expectation failed: memory at B9140 holds 00, expected AA"
    fill.obj --symbols fill.lst --reg S=0BFF00H --call START --expect-mem 0B9140H=AA)

file(WRITE "${dir}/cases.txt" "# two cases\nfills: --call START --expect-mem SOURCE=AAAA\nwrong: --call START --expect A=1\n")
sim(1 "PASS fills\nFAIL wrong: A is AA, expected 01\n2 cases: 1 passed, 1 failed\n"
    fill.obj --symbols fill.lst --reg S=0BFF00H --test cases.txt)
sim(1 "1..2\nok 1 - fills\nnot ok 2 - wrong: A is AA, expected 01\n"
    fill.obj --symbols fill.lst --reg S=0BFF00H --test cases.txt --tap)
file(WRITE "${dir}/bad_case.txt" "broken: --call START --expect Q=1\n")
sim(2 "bad_case.txt:1: --expect Q=1: Q is no register" fill.obj --symbols fill.lst --test bad_case.txt)

# The state out, in again, out again: the same text.
sim(0 "end: until" fill.obj --until 0B8009H --state-out one.json)
sim(0 "end: until" fill.obj --state-in one.json --until 0B8009H --steps 1 --state-out two.json)
file(READ "${dir}/one.json" one)
file(READ "${dir}/two.json" two)
if(NOT one MATCHES "\"regs\": {\"A\": 170, \"B\": 0, \"IL\": 64, \"IH\": 0, \"X\": 757760," OR NOT one STREQUAL two)
  fail("the state did not come back the same:\n${one}\n${two}")
endif()

# The trace: to the terminal, to a file that takes the place of the old
# one, and as TAP comments between the results of the cases.
sim(0 "^B8000  0C 00 90 0B     MV    X,0B9000H         X=B9000\nB8004  0B 40 00        MV    I,0040H           IL=40\nend: steps"
    fill.obj --symbols fill.lst --trace --steps 2)
file(WRITE "${dir}/trace.txt" "old")
sim(0 "^end: steps at B800B, 4 steps\n" fill.obj --symbols fill.lst --trace-file trace.txt --steps 4)
file(READ "${dir}/trace.txt" trace)
if(NOT trace MATCHES "^B8000 .*\nB8009  B0 24           MV    \\[X\\+\\+\\],A           X=B9001 \\[B9000\\]=AA\n$")
  fail("the trace file holds:\n${trace}")
endif()
file(GLOB left_over "${dir}/trace.txt.*")
if(left_over)
  fail("a temporary file was left: ${left_over}")
endif()
sim(1 "1..2\n# case fills\n# B8000 .*\nok 1 - fills\n# case wrong\n# B8000 "
    fill.obj --symbols fill.lst --reg S=0BFF00H --test cases.txt --tap --trace)
sim(2 "--trace writes the trace to the terminal, --trace-file to a file" fill.obj --trace --trace-file t.txt)
sim(2 "--lcd and --lcd-text show the display after one run" fill.obj --test cases.txt --lcd-text)
sim(2 "cannot write fill.obj: it is the file fill.obj that is read" fill.obj --lcd fill.obj)
sim(2 "cannot write fill.lst: it is the file fill.lst that is read" fill.obj --symbols fill.lst --trace-file fill.lst)

# Bad input: each a message and status 2.
sim(2 "--reg Q=1: Q is no register" fill.obj --reg Q=1)
sim(2 "--reg A=100H: 100H is larger than FFH" fill.obj --reg A=100H)
sim(2 "--entry 100000H is larger than FFFFFH" fill.obj --entry 100000H)
sim(2 "no symbol NOWHERE" fill.obj --symbols fill.lst --call NOWHERE)
file(WRITE "${dir}/blanks.bin" "   ")
sim(2 "no instruction at 01000: 20 20 20" --origin 1000H blanks.bin)
# JP 0034H: its third byte was never loaded.
sim(2 "an instruction that runs into memory that holds nothing at 01000: 02 34" --origin 2000H blanks.bin --mem 1000H=0234 --entry 1000H)
file(WRITE "${dir}/bad.json" "{\"regs\": {\"A\": 300}}")
sim(2 "bad.json: \"A\" is no number from 0 to 255" fill.obj --state-in bad.json)
sim(2 "unknown option --frobnicate" fill.obj --frobnicate 1)
file(REMOVE_RECURSE "${dir}")
