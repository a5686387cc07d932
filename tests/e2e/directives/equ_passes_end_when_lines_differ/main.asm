; Pass 1 cancels the INCLUDE (LATER is not defined yet). The EQU pass reads
; inc.asm, whose label Q was never made: its EQU has no label to change, so
; it leaves LATER alone, and the EQU pass resolves A. The code pass then
; reports the undefined NOTDEF on Q's line.
 INCLUDE inc.asm,LATER
A: EQU LATER2
LATER: EQU 1
LATER2: EQU 2
 END
