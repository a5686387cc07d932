; The quotient of the lowest 32-bit value by -1 does not fit 32 bits: it
; wraps to the lowest value again, and the remainder is 0.
        ORG     7FFFFFFFH
        NOP                     ; the location counter becomes 80000000h
Q:      EQU     */-100001H      ; -100001H is -1 after the 20-bit rule
R:      EQU     *%-100001H
        END
