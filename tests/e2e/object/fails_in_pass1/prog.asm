	NOP
A:	RET
A:	HALT	; Duplicate label in pass 1: no code pass, nothing in the object file
	END
