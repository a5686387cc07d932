 INCLUDE b.asm,@0+1,@0
 DB @0
 END
