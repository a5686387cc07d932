; lookup.asm - two table lookups, each routine in a LOCAL block of its own.
;
; A label defined between LOCAL and ENDL belongs to the block, so both
; routines can have a TABLE of their own without a clash. Inside a block
; an unqualified name finds only the labels of that block: the routines
; reach the labels outside with '!' (!NAME is NAME at the outermost
; level), and from outside OWNER!NAME reaches into the block of OWNER.
;
; CALL and RET stay within the 64K page of the caller; the whole program
; lies in one page.

KEY:    EQU     0               ; scratch cell (BP+0) of KEYMAP

        ORG     0B8200H

; MAIN translates the key code 56h through the key map and turns the low
; digit of the result into its ASCII character: A is '8' at the end.
MAIN:   MV      A,56H
        CALL    KEYMAP
        CALL    HEXDIG
        RETF

; KEYMAP: A = the value paired with the key A in TABLE; a key that is
; not in the table comes back unchanged.
KEYMAP: LOCAL
        MV      (BP+!KEY),A     ; keep the key
        MV      X,TABLE
        MV      I,!PAIRS
LOOP:   MV      A,[X++]         ; the key of the next pair
        CMP     (BP+!KEY),A
        JRZ     FOUND
        INC     X               ; step over its value
        DEC     I
        JRNZ    LOOP
        MV      A,(BP+!KEY)     ; not in the table
        RET
FOUND:  MV      A,[X]           ; the value follows its key
        RET
TABLE:  DB      12H,34H         ; key, value
        DB      56H,78H
        DB      9AH,0BCH
LAST:
        ENDL

; HEXDIG: A = the ASCII character of the hexadecimal digit in the low
; four bits of A.
HEXDIG: LOCAL
        AND     A,0FH
        EX      A,B             ; B = the digit; A = 0 and back,
        MV      A,0
        EX      A,B             ; so that BA is the digit as a 16-bit index
        MV      X,TABLE
        ADD     X,BA            ; X points at the digit's character
        MV      A,[X]
        RET
TABLE:  DM      '0123456789ABCDEF'
        ENDL

PAIRS:  EQU     (KEYMAP!LAST-KEYMAP!TABLE)/2    ; pairs in the key map
        END
