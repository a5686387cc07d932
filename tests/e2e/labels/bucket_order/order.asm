B:      NOP
A:      NOP
C:      NOP
BA:     NOP
0P:     NOP
        END
