 DB 'AB',0
 DB 'it''s'
 DB ''
 DB 'a,b'
 DW 'AB'
 DW 1234H
 DP 12345H
 DM 1,2,3,4,5,6,7
 END
