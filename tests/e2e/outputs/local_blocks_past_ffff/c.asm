 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 INCLUDE d.asm
 END
