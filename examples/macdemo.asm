; macdemo.asm - clears a line of text to blanks and writes a message
; into it, with the macros of maclib.inc.
;
; INCLUDE opens its file by the name given, relative to the folder that
; mirk is started in: assemble this program from the examples folder.

        INCLUDE maclib.inc,' '  ; FILL writes blanks

WIDTH:  EQU     32              ; characters in the line
LINE:   EQU     0B9000H         ; the line buffer in external memory

        ORG     0B8300H
START:  FILL    LINE,WIDTH
        COPY    LINE,TEXT,TEXTEND-TEXT
        RETF

TEXT:   DM      'Hello, E500'
TEXTEND:
        END
