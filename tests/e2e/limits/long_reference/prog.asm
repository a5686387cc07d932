SIXTEEN_CHARS_AB: NOP
        DW      SIXTEEN_CHARS_AB        ; sixteen characters: found
        DW      SIXTEEN_CHARS_ABC       ; no label has seventeen
BLK:    LOCAL
SIXTEEN_CHARS_CD: NOP
        ENDL
        DW      BLK!SIXTEEN_CHARS_CDE
        END
