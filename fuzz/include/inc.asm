; Included with arguments: reads two of them and opens a block of its own.
ARG0:   EQU     @0
        DB      @0,@1
INNER:  LOCAL
X:      MV      A,(BP+@1)
        JR      X
        ENDL
        DW      INNER!X
        END
