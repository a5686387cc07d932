        JP      LATER
        DW      LATER
        DW      LATER+1
LATER:  RET
        END
