; A right operand of 0 for / and %.
        DB      6/3             ; fine
        DB      5/0
        DB      5%0
        DW      1/(2-2)
        DB      10/LATER        ; LATER is 0 in the label pass, before its line
        DB      1/0+)           ; the first fault decides
LATER:  EQU     2
        END
