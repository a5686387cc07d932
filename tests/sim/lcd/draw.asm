; draw.asm - draws on the display through the ports of its two column
; drivers: instructions choose a page (8 rows) and a column, data bytes
; set 8 pixels of a column, bit 0 the top one, lit where the bit is 0.
; The left and right drivers are chosen by address bits 2 and 3; the
; ports appear at 0A000H and again at 02000H.

BOTH_I:  EQU     0A000H          ; instruction, both drivers
BOTH_D:  EQU     0A002H          ; data, both drivers
RIGHT_I: EQU     02004H          ; instruction, right driver (the other window)
RIGHT_D: EQU     02006H          ; data, right driver
LEFT_I:  EQU     0A008H          ; instruction, left driver
LEFT_D:  EQU     0A00AH          ; data, left driver
NONE_I:  EQU     0A00CH          ; instruction, no driver
NONE_D:  EQU     0A00EH          ; data, no driver
LEFT_S:  EQU     0A009H          ; status, left driver

PAGE:    EQU     0B8H            ; + page number
COLUMN:  EQU     40H             ; + column number

        ORG     0B8000H

START:  MV      A,3FH           ; display on
        MV      [BOTH_I],A
        ; page 0, columns 0 and 1 of both: screen columns 0, 1, 64, 65
        MV      A,PAGE+0
        MV      [BOTH_I],A
        MV      A,COLUMN+0
        MV      [BOTH_I],A
        MV      A,00H
        MV      [BOTH_D],A
        MV      [BOTH_D],A
        ; page 1, columns 8 to 15 of both, the bottom row of the page: a
        ; line along row 15 at screen columns 8-15 and 72-79
        MV      A,PAGE+1
        MV      [BOTH_I],A
        MV      A,COLUMN+8
        MV      [BOTH_I],A
        MV      I,8
        MV      A,7FH
LINE:   MV      [BOTH_D],A
        DEC     I
        JRNZ    LINE
        ; right driver, page 4, columns 0 and 1: mirrored at the right
        ; end, row 0 of column 239 and row 7 of column 238
        MV      A,PAGE+4
        MV      [RIGHT_I],A
        MV      A,COLUMN+0
        MV      [RIGHT_I],A
        MV      A,0FEH
        MV      [RIGHT_D],A
        MV      A,7FH
        MV      [RIGHT_D],A
        ; right driver, page 3, column 63, then column 0 after the wrap
        MV      A,PAGE+3
        MV      [RIGHT_I],A
        MV      A,COLUMN+63
        MV      [RIGHT_I],A
        MV      A,00H
        MV      [RIGHT_D],A
        MV      A,0F0H
        MV      [RIGHT_D],A
        ; left driver, page 7, column 55: row 31 of column 120; column
        ; 56, which the screen does not show
        MV      A,PAGE+7
        MV      [LEFT_I],A
        MV      A,COLUMN+55
        MV      [LEFT_I],A
        MV      A,7FH
        MV      [LEFT_D],A
        MV      A,00H
        MV      [LEFT_D],A
        ; left driver, page 2, column 10: every other row of column 74
        MV      A,PAGE+2
        MV      [LEFT_I],A
        MV      A,COLUMN+10
        MV      [LEFT_I],A
        MV      A,0AAH
        MV      [LEFT_D],A
        ; no driver chosen: nothing changes
        MV      A,PAGE+1
        MV      [NONE_I],A
        MV      A,COLUMN+20
        MV      [NONE_I],A
        MV      A,00H
        MV      [NONE_D],A
        ; the left driver's status: 00 while on and never busy
        MV      A,[LEFT_S]
        HALT
        END
