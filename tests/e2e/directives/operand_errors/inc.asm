; Not read: the INCLUDE line that names it has an error.
 DB 1
 END
