 NOP
 INCLUDE nothere.inc
 END
