B: DB 1
A:
 END
