; INCBIN looks for its file where INCLUDE would: as named, beside the
; including file, in the -I folders.
 INCBIN three.bin
 INCLUDE lib/one.inc
 INCBIN four.bin
 END
