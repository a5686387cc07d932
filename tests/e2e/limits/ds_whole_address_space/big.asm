; Reservations up to the whole address space, written to the object file.
        ORG     1000H
START:  DS      100000H         ; the whole address space: a megabyte of zeros
AFTER:  DS      0F0000H,0FFH    ; most of another, of FFh
LAST:   NOP
        END
