 DB 1
x: DB 2
 END
