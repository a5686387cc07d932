LOOP:   NOP
OTHER:  NOP
loop:   RET
Loop:   NOP
        END
