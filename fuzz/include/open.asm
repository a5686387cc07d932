; Leaves a block and a PRE_PUSH open at its END.
        PRE_PUSH
        LOCAL
        PRE_ON
        MV      (BP+1),(PX+2)
        END
