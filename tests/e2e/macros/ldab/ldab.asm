 MACRO LDAB, P, Q
 MV A, P
 ADD A, Q
 ENDM
 LDAB 10h, 20h
 ldab 1, 2
 END
