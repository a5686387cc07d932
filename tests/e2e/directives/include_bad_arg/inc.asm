 DB @1
 DB @2
 DB @
 END
