; Leaves a PRE_PUSH open at its END, its blocks closed.
        PRE_PUSH
        PRE_OFF
L:      LOCAL
        DW      L
        ENDL
        END
