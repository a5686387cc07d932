; A relative branch reaches 255 bytes either way from its end; a byte
; further is too far. A branch that fails emits nothing in the code pass.
	ORG	1000H
	JR	1101H	; at 1000H: +255
	JR	1104H	; at 1002H: +256
	JR	0F05H	; at 1002H: -255
	JR	0F06H	; at 1004H: -256
	END
