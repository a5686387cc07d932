 NOP
 INCLUDE outer.inc
 END
