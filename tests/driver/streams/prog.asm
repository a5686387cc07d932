; A program for the stream, make and symbol-file checks.
 ORG 0B8000H
 INCLUDE defs.inc
START: CALL PRINT
 CALLF 0C0000H
 RET
PRINT: LOCAL
 MV A,!VALUE
LOOP: DEC A
 JRNZ LOOP
 ENDL
 RET
 END
