 INCLUDE /nonexistent-mirk-folder/x.inc
 END
