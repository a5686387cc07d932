	JR	FAR	; two bytes in pass 1; Branch too far and no bytes in the code pass
	NOP
	ORG	200H
FAR:	RET
	END
