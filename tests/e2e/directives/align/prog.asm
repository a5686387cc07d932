; ALIGN pads to the next multiple of the address, with 0 or a fill byte.
 ORG 1001H
 ALIGN 4
 DB 1
 ALIGN 4,0FFH
 ALIGN 4
 ALIGN 1
 ALIGN 7,FILL
 DB 2
 ALIGN 10H,'A'
 ALIGN 20H,300
FILL: EQU 0EEH
 END
