; Conditions a user writes, '!' of qualified names next to the new
; operators, and the functions, also on forward references.
MODEL:	EQU	2
RAM:	EQU	64
FLAGS:	EQU	3
	ORG	1000H
	IF MODEL==2 && RAM>32
	DB	11H
	ENDIF
	IF FLAGS&1 == 1
	DB	22H
	ENDIF
	IF MODEL=2
	DB	33H
	ENDIF
	IF MODEL<>2 || RAM<32
	DB	0EEH
	ENDIF
BLK:	LOCAL
IN:	DB	!MODEL!=2, !BLK!IN!=IN, !MODEL==2, ..!RAM>>4
	ENDL
	DB	BLK!IN!=1001H, BLK!IN==1004H
	; LOW, HIGH and PAGE of a value, of a forward reference and of
	; an expression; a minus before a function applies to its result.
	DB	LOW(0B1234H), HIGH(0B1234H), PAGE(0B1234H), PAGE(-1)
	DB	LOW(FWD), HIGH(FWD), PAGE(FWD), HIGH(FWD)+1, LOW(FWD+1)
	DB	-LOW(1), HIGH(1234H)*2, LOW(34H)<<1
	; DEFINED as IFDEF tests: a label counts once its line is read.
	DB	DEFINED(MODEL), DEFINED(FWD), DEFINED(BLK!IN), DEFINED( RAM ), !DEFINED(FWD)
	; The right side of && and || is not evaluated once the left decides.
	DB	DEFINED(NOPE) && NOPE>3, 1 || NOPE, 0 && 1/0
	; A label named like a function is a label where no '(' follows.
LOW:	EQU	7
	DB	LOW, LOW+1, LOW(LOW), !LOW
FWD:	DB	DEFINED(FWD)
	END
