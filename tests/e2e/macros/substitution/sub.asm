 MACRO TAG, X, p
LX: DB 'X', p, P ; XOR X
 ENDM
 TAG 5, 7
 DB L5
P: END
