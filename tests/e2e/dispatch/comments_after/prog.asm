 NOP ;comment, with a comma
 nop;x
 Halt		
 RESET ; 
 END ; the end
