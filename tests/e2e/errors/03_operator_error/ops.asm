; An open parenthesis left at the end, a closing one without its partner.
        DB      (1
        DB      1)
        DB      ((2)
        DB      (1+2))*3
        MV      A,(1+2          ; not internal RAM: no closing parenthesis
        DB      (((1)))         ; fine
        END
