	NOP			; 00
	DB	55H,NOWHERE	; two bytes in pass 1; 55 and then Label not found in the code pass
	RET			; 06
	END
