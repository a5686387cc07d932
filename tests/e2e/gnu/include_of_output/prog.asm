 INCLUDE prog.lst
 END
