 DS -1
 END
