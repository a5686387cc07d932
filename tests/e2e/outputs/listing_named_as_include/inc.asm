; kept as it was
 NOP
 END
