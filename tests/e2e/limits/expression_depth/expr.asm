; Fourteen operators and open parentheses may wait at once.
        DB      ((((((((((((((1))))))))))))))
        DB      1|(1|(1|(1|(1|(1|(1|(1)))))))
        DB      1|2&3%4+5*(6|7&8%9+10*(11|12&13))
        DB      1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 ; each + is applied at the next
        END
