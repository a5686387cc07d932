; Each operator against the ones next to it in the precedence table,
; tightest first: ~ ! and the functions, * /, + -, %, << >>, &, ^, |,
; < <= > >=, == = != <>, &&, ||. Each line's value is the one the
; table gives; the other grouping would give another.
	ORG	0
	DB	~1*0		; (~1)*0 = 00, not ~(1*0) = FFh
	DB	!(0)*3		; (!0)*3 = 03
	DB	2+3*4		; 2+(3*4) = 0Eh
	DB	7%3+1		; 7%(3+1) = 03
	DB	1<<5%3		; 1<<(5%3) = 04
	DB	1<<1+1		; 1<<(1+1) = 04
	DB	8>>1+1		; 8>>(1+1) = 02
	DB	1<<1&1		; (1<<1)&1 = 00
	DB	3^1&2		; 3^(1&2) = 03
	DB	3|1^1		; 3|(1^1) = 03
	DB	1<2|4		; 1<(2|4) = 01
	DB	3&1==1		; (3&1)==1 = 01
	DB	0==1<0		; 0==(1<0) = 01
	DB	2==2&&3		; (2==2)&&3 = 01
	DB	1||0&&0		; 1||(0&&0) = 01
	; One precedence from left to right.
	DB	8>>1>>1, 1<<2<<1, 3<4<2, 1==1<>0
	; Every comparison, and = as ==.
	DB	2<3, 3<3, 3<=3, 4<=3, 4>3, 3>3, 3>=3, 2>=3
	DB	2==2, 2==3, 2=2, 2=3, 2!=2, 2!=3, 2<>2, 2<>3
	; Logical operators give 1 or 0 of any values.
	DB	5&&6, 5&&0, 0||7, 0||0
	; Comparisons take the values after the 20-bit rule: -1 is FFFFFh.
	DB	-1>0, -1==0FFFFFH
	; The 20-bit rule on every result.
	DP	~0, ~1, 1<<19, 1<<20, 1<<32, 0FFFFFH>>16, 5^3
	DB	-~0, ~-1
	END
