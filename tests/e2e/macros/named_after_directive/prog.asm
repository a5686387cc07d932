; Once a line has been the directive, the name is taken: a macro of it
; would make that line mean another thing in the later passes.
 ALIGN 4
 MACRO ALIGN, N
 DB N
 ENDM
 END
