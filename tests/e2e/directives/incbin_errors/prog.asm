 INCBIN nothere.bin
 INCBIN "digits.bin",11
 INCBIN digits.bin,10,1
 INCBIN digits.bin,2,9
 INCBIN three.bin,4
 INCBIN digits.bin,-200000H
 INCBIN digits.bin,0,-200000H
 INCBIN digits.bin,LATER
 INCBIN digits.bin,1,LATER
 INCBIN digits.bin,1,2,3
 INCBIN
 INCBIN ""
 INCBIN "digits.bin
 INCBIN "digits.bin" 1
LATER: EQU 1
 END
