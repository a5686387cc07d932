; 16 bytes up to the end of a 64K segment, 4 after it, then a gap
 ORG 0FFF0H
 DB 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19
 ORG 10020H
 DB 0AAH,0BBH
 END
