; Reservations of several megabytes, written to the object file.
        ORG     1000H
START:  DS      500000H         ; five megabytes of zeros
AFTER:  DS      200000H,0FFH    ; two more of FFh
LAST:   NOP
        END
