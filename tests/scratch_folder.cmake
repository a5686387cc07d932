# What the test scripts run with cmake -P share: fail(), which ends the
# script with its message, and scratch_folder(VAR PREFIX), which makes a
# fresh folder for the run under TMPDIR (or /tmp), named PREFIX and a
# random tag, and sets VAR to it.
function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

function(scratch_folder var prefix)
  string(RANDOM LENGTH 8 tag)
  set(base "$ENV{TMPDIR}")
  if(NOT base)
    set(base "/tmp")
  endif()
  set(folder "${base}/${prefix}${tag}")
  file(MAKE_DIRECTORY "${folder}")
  set(${var} "${folder}" PARENT_SCOPE)
endfunction()
