; Without -W or -X a WARNING shows nothing, and fails nothing.
 WARNING "Not shown"
 DB 1
 END
