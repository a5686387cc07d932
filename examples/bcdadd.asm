; bcdadd.asm - adds two 8-digit decimal numbers in internal RAM.
;
; A BCD number keeps two decimal digits in each byte, the most
; significant byte first. DADL (m),(n) adds the number at (n) to the one
; at (m), digit by digit with the decimal carry, for I bytes. It starts
; with the bytes named and works toward lower addresses, so each operand
; names the last (least significant) byte of its number.
;
; MVL moves I bytes between external memory and internal RAM; with [X++]
; X steps on after each byte. PRE_ON makes (n) the internal-RAM cell n:
; without it, (n) would be assembled as (BP+n).

DIGITS: EQU     4               ; bytes per number: 8 digits
SUM:    EQU     40H             ; internal RAM: the first number, then the sum
ADDEND: EQU     48H             ; internal RAM: the second number

        ORG     0B8100H
        PRE_ON

BCDADD: MV      X,FIRST         ; copy both numbers into internal RAM
        MV      I,DIGITS
        MVL     (SUM),[X++]
        MV      X,SECOND
        MV      I,DIGITS
        MVL     (ADDEND),[X++]

        RC                      ; no carry into the lowest digits
        MV      I,DIGITS
        DADL    (SUM+DIGITS-1),(ADDEND+DIGITS-1)

        MV      X,RESULT        ; and the sum back to external memory
        MV      I,DIGITS
        MVL     [X++],(SUM)
        RETF

FIRST:  DB      12H,34H,56H,78H ; 12345678
SECOND: DB      29H,87H,65H,43H ; 29876543
RESULT: DS      DIGITS          ; 42222221 after the run
        END
