; fill.asm - fills a buffer in external memory with one byte, then copies
; the buffer to a second one.
;
; X and Y point into external memory. [X++] reads or writes the byte that
; X points at and then steps X on to the next one, so a loop needs no
; address arithmetic of its own. I counts the bytes down: DEC I sets the
; zero flag when the count runs out, and JRNZ repeats the loop until then.
;
; The program is entered with CALLF and returns with RETF. Move the ORG
; and the two buffers to free memory of your machine.

SIZE:   EQU     64              ; bytes in each buffer
FILLER: EQU     0AAH            ; the byte the first buffer is filled with
SOURCE: EQU     0B9000H         ; the first buffer
TARGET: EQU     0B9100H         ; the second buffer

        ORG     0B8000H

START:  MV      X,SOURCE        ; fill: X walks through the first buffer
        MV      I,SIZE          ; I counts the bytes still to write
        MV      A,FILLER
FILL:   MV      [X++],A         ; store the byte, step X
        DEC     I
        JRNZ    FILL

        MV      X,SOURCE        ; copy: X reads the first buffer,
        MV      Y,TARGET        ; Y writes the second
        MV      I,SIZE
COPY:   MV      A,[X++]
        MV      [Y++],A
        DEC     I
        JRNZ    COPY

        RETF
        END
