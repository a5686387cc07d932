 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 INCLUDE b.asm
 END
