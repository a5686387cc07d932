; Reading the listing while it is written would make it grow for ever.
 INCLUDE prog.lst
 END
