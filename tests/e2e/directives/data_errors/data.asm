 DB 'abc
 DB 'AB'X
 DB 1,2,3+
 PRE 28H
 DB
 END
