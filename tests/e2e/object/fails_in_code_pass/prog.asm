	NOP		; 00
	JP	NOWHERE	; three bytes in pass 1, Label not found and no bytes in the code pass
	RET		; 06
	END
