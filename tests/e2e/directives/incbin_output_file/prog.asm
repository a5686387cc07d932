; The object file that the run is to replace is no input.
 INCBIN "prog.obj"
 END
