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
 LOCAL
 ENDL
 END
