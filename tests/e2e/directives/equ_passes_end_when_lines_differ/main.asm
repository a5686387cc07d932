; Pass 1 cancels the INCLUDE (LATER is not defined yet). The EQU passes read
; inc.asm, whose label Q was never made, so its EQU takes the value away from
; the label found last, LATER, and LATER's own line fills it in again. The
; second fill is no progress: the second EQU pass ends with error 27.
 INCLUDE inc.asm,LATER
A: EQU LATER2
LATER: EQU 1
LATER2: EQU 2
 END
