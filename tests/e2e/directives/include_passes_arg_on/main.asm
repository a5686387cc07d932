 INCLUDE a.asm,7
 END
