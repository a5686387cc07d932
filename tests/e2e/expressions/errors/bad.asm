; Faults of the new operators and functions.
	DB	DEFINED(1+2)	; DEFINED takes one name
	DB	DEFINED()
	DB	DEFINED(X
	DB	1~2		; ~ where an operator is expected
	DB	1 < = 2		; no blank inside a two-character operator
	DB	HIGH (1)	; a function's '(' follows its name at once
	DB	1 << 2, 1 = 1	; fine
	END
