; An argument of 79 characters: a string of 77 characters in its quotes.
        MACRO   ONE, V
        DB      V
        ENDM
        ONE     '0123456789012345678901234567890123456789012345678901234567890123456789ABCDEFG'
        END
