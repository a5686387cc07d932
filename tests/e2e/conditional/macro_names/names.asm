; the new keywords name no macro
	MACRO	IF
	ENDM
	MACRO	REPT, N
	ENDM
	END
