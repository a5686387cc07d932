 DB @0,@1,@9
 END
