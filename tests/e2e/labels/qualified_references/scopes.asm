X:      NOP
BLK:    LOCAL
X:      NOP
Y:      DW      X, !X, ..!X, .!X
        SCOPE_ON
        DW      OUT
        SCOPE_OFF
        ENDL
        DW      BLK!X, BLK!Y
OUT:    RET
        END
