 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 INCLUDE e.asm
 END
