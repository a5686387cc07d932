 INCLUDE sub/inc.asm
 INCLUDE sub
 END
