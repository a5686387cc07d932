; Ends without END.
        NOP
        DB      1,2,3
