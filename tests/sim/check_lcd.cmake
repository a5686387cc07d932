# The picture of a program that draws on the display: tests/sim/lcd/
# draw.asm assembled and run, its PNG file and its drawing on the terminal
# compared pixel by pixel with the picture that draw.expected holds.
#   cmake -DMIRK=... -DMIRKSIM=... -DCHECK=... -DSOURCE_DIR=... -P check_lcd.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../scratch_folder.cmake")

scratch_folder(dir mirksim-lcd-)
file(COPY "${SOURCE_DIR}/tests/sim/lcd/draw.asm" DESTINATION "${dir}")
execute_process(COMMAND "${MIRK}" draw -O WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  fail("mirk draw -O failed: ${rc}")
endif()
# The status read of the left driver leaves 00 in A.
execute_process(COMMAND "${MIRKSIM}" draw.obj --lcd draw.png --lcd-text --expect A=0 --quiet
                WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_FILE "${dir}/drawing.txt" ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(READ "${dir}/drawing.txt" out)
  fail("mirksim draw.obj --lcd draw.png --lcd-text: status ${rc}\n${out}${err}")
endif()
execute_process(COMMAND "${CHECK}" "${SOURCE_DIR}/tests/sim/lcd/draw.expected" draw.png drawing.txt
                WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("the picture is not the one expected:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${dir}")
