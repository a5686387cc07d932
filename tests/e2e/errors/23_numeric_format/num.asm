; Digits that the radix of the number does not allow.
        DB      1F              ; decimal with the digit F
        DB      12AB            ; binary with the digits 1, 2 and A
        DB      19O             ; 9 is no octal digit
        DB      2B
1ABC:   DB      1ABC            ; a name that begins with a digit reads as a number
        DW      0FFH,0FGH       ; 0F ends at G: decimal with the digit F
        DB      0H_             ; the suffix must come last
        DB      1_0_0B,$1_F,0_7O ; fine
        END
