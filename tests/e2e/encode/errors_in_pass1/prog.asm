	MV	B,IL	; no such register pair
	ADD	(PY+1),5
	MV	A	; one operand
	MV	A,[(20H]
	INC	()
	MV	A,[Q++]
	JP	; nothing to jump to
	JR	1000H	; not tested before the code pass
	END
