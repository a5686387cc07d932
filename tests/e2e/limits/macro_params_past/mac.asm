; Past the limits: seventeen parameters, a parameter name of sixteen
; characters, a macro name of sixteen characters, and a call with
; seventeen arguments.
        MACRO   SEVENTEEN, QA, QB, QC, QD, QE, QF, QG, QH, QI, QJ, QK, QL, QM, QN, QO, PARAMETER_NAME1, QZ
        ENDM
        MACRO   LONGPARAM, PARAMETER_NAME16
        ENDM
        MACRO   MACRO_NAME_OF16
        ENDM
        MACRO   MACRO_NAME_OF_16
        ENDM
        MACRO   SIXTEEN, QA, QB, QC, QD, QE, QF, QG, QH, QI, QJ, QK, QL, QM, QN, QO, PARAMETER_NAME1
        DB      1
        ENDM
        SIXTEEN 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17
        SIXTEEN 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16
        END
