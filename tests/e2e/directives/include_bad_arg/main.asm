 DB @0
 INCLUDE inc.asm,1,2
 END
