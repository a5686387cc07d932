 INCLUDE /dev/zero
 END
