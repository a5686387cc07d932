BIG:	EQU	0FFFFFH
HUGE:	EQU	1234567H	; only the low three bytes are listed
	NOP
	END
