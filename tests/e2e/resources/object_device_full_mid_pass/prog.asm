; A megabyte for an object file on a full device: the write fails in the
; middle of the code pass.
        DS      100000H,0AAH
        END
