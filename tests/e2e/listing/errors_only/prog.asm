; a comment line
START:
        ORG     1000H
LOOP:   NOP             ; one byte
        DB      1,2,3,4,5,6,7,8,9,10,11,12,13
        

        RET
        END
