 INCLUDE lib/one.inc
 END
