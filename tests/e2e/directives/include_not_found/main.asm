 NOP
 INCLUDE  nofile.asm  ; comment
 END
