; The fifteenth operator or open parenthesis waiting at once is too many.
        DB      (((((((((((((((1)))))))))))))))
        DB      1|(1|(1|(1|(1|(1|(1|(1|1)))))))
        DB      1|2&3%4+5*(6|7&8%9+10*(11|12&13%14))
        DB      (((((((((((((((1/0)))))))))))))))       ; the first fault decides
        END
