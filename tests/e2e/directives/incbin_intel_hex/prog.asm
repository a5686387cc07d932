; The listed bytes and the rest each reach the object file at their own
; address, across a 64K boundary.
 ORG 0FFFCH
 INCBIN digits.bin
 END
