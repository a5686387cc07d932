 INCLUDE c:x.inc
 END
