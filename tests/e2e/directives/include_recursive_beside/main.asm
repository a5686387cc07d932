 INCLUDE sub/a.inc
 END
