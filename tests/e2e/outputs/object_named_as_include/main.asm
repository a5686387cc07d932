 INCLUDE inc.asm
 END
