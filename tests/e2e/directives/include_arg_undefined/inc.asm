 DB @0
 END
