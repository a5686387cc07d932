; Code on both sides of a 64K boundary, line feeds and end-of-file marks
; among the bytes, and a forward ORG that leaves a gap.
 ORG 0FFE7H
START: MV A,0AH
 DB 1AH, 0AH, 0DH, 0, 0FFH
 DS 30, 5AH
 DB 'mirk'
 ORG 10040H
 DS 21, 0A5H
 END
