; The source's own messages, in the code pass only.
MODEL: EQU 2
 ASSERT END_OF-START,'a table further down'
 IF MODEL-2
 ERROR "not taken"
 ENDIF
START: DB 1,2,3
END_OF:
 WARNING "Model 2 has no sound"
 WARNING 'it''s "quoted"'
 ASSERT END_OF-START-3
 ASSERT 0,"Table over ""3"" bytes"
 ERROR 'Model 2 is not done yet'
 MACRO FITS, SIZE, NAME
 ASSERT 4-SIZE, "NAME does not fit"
 ENDM
 FITS 3, TABLE
 FITS 4, TABLE
 END
