        MACRO   M,P
P
        ENDM
        M
        END
