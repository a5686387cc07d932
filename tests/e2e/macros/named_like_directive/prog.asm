; A macro named like one of the later directives is still called, and
; labels may have their names.
 MACRO ALIGN, N
 DB N
 ENDM
 MACRO ERROR
 DB 0EEH
 ENDM
 ALIGN 4
INCBIN: ERROR
 DP INCBIN
 END
