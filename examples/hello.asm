; hello.asm: the smallest useful program. It copies a message into
; internal RAM byte by byte and returns.
        ORG     0B0000H
START:  NOP
        RET
        END
