; label field rules
1ABC:   NOP
abc:    NOP

Mixed_Case_9:   RET
ONLY:
WITH_COMMENT:   ; nothing but a comment
ABCDEFGHIJKLMNOP:       NOP
TAB:	NOP
NOSPACE:NOP
	NOP
        END
