; 300 repetitions; the last one is number 299
	REPT	300
	DB	0AAH
	ENDR
	REPT	300
	IF @@ - 299
	ELSE
	DW	@@
	ENDIF
	ENDR
	END
