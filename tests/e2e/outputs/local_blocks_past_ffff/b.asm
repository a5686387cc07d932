 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 INCLUDE c.asm
 END
