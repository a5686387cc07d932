; a macro and its calls in an INCLUDE file
COUNT: EQU 3
 INCLUDE lib/draw.inc
 END
