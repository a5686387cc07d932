 DB @0,@1
 END
