 NOP
 INCLUDE ./main.asm
 END
