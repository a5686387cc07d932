	ORG	100H
	NOP
	RET
	ORG	110H	; forward: a gap of 14 bytes that nobody writes
	HALT
	END
