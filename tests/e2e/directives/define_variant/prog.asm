; VARIANT 1 or 2 selects the width of the screen
 ORG 1000H
WIDTH: EQU 24+(VARIANT-1)*16
 DB WIDTH, VARIANT
 END
