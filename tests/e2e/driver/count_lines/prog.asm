
 NOP


 END
