; An operator or a closing parenthesis where an operand is expected.
        DB      ()
        DB      /2
        DB      (1+)
        DB      1+&2
        DB      %1
        DB      |1
        DB      -)
        DB      +1,-1,--1,-+-1  ; fine: signs in front of an operand
        END
