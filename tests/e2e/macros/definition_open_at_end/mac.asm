; A definition that the file ends inside of.
 MACRO TWICE, X
 NOP
