	ORG	1000H
	JR	FAR	; two bytes in pass 1; Branch too far and no bytes in the code pass
	NOP
	ORG	1200H
FAR:	RET
	END
