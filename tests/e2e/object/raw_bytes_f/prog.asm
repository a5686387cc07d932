	NOP
	DB	0AH,1AH,0DH	; line feed, end-of-file mark, carriage return
	RET
	END
