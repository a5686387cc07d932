        DW      ..!X
        DW      .X
        DW      X, Y
X:      NOP
        END
