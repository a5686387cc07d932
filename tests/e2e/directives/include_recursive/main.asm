 INCLUDE a.asm
 END
