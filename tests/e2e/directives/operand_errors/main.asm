 DS 4/0
 INCLUDE inc.asm,1,2/0,3
 END
