; Sixteen parameters, the last of fifteen characters, and a call with
; sixteen arguments.
        MACRO   SIXTEEN, QA, QB, QC, QD, QE, QF, QG, QH, QI, QJ, QK, QL, QM, QN, QO, PARAMETER_NAME1
        DB      QA,QB,QC,QD,QE,QF,QG,QH,QI,QJ,QK,QL,QM,QN,QO,PARAMETER_NAME1
        ENDM
        SIXTEEN 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16
        END
