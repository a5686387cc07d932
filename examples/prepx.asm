; prepx.asm - adds a step to a 32-bit total, both kept in internal RAM
; and reached through the internal-RAM pointers PX and PY.
;
; BP, PX and PY are internal-RAM cells (ECh, EDh and EEh) whose value the
; CPU adds to the offset of an operand: (BP+n), (PX+n) and (PY+n); (BP+PX)
; and (BP+PY) add two of them, and (n) is the cell n itself. Every mode
; but (BP+n) needs a prebyte in front of the opcode. After PRE_ON, mirk
; chooses the prebyte and writes it; without PRE_ON it writes none, and
; the CPU then takes every such operand as (BP+n).
;
; An instruction may use PX in its first internal-RAM operand and PY in
; its second, never the other way round, and an instruction with a single
; internal-RAM operand cannot use PY at all.

PXREG:  EQU     0EDH            ; the cell that holds PX
PYREG:  EQU     0EEH            ; the cell that holds PY
BYTES:  EQU     4               ; bytes per number, the lowest first
TOTAL:  EQU     20H             ; the running total
STEP:   EQU     30H             ; the step added to it

        ORG     0B8400H
        PRE_ON

ADDSTEP: MV     (PXREG),TOTAL   ; PX -> the total
        MV      (PYREG),STEP    ; PY -> the step
        MV      I,BYTES
        RC                      ; ADCL adds the carry in: start without one
        ADCL    (PX+0),(PY+0)   ; total = total + step, I bytes
        MV      A,(PX+BYTES-1)  ; the highest byte of the new total

; The same load with its prebyte written by hand: PRE_PUSH keeps the
; switch, PRE_OFF turns the automatic prebytes off, PRE_POP restores it.
        PRE_PUSH
        PRE_OFF
        PRE     34H             ; first operand (PX+n), no second one
        MV      A,(PX+BYTES-1)
        PRE_POP
        RETF
        END
