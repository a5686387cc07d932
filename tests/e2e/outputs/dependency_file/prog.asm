 INCLUDE defs.inc
 INCLUDE defs.inc
 END
