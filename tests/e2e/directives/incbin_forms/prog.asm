; The bytes of a file: whole, from an offset, an offset and a length.
 ORG 100H
 INCBIN digits.bin
 INCBIN "digits.bin",7
 INCBIN 'digits.bin',2,3
 INCBIN "digits.bin",10
 INCBIN digits.bin,4,0
 INCBIN "digits.bin" , 1 , 6 ; six bytes fill one listing line
 DB 0FFH
 END
