; One block level and one dot more than there are levels.
B02:    LOCAL
B03:    LOCAL
B04:    LOCAL
B05:    LOCAL
B06:    LOCAL
B07:    LOCAL
B08:    LOCAL
B09:    LOCAL
B10:    LOCAL
B11:    LOCAL
B12:    LOCAL
B13:    LOCAL
B14:    LOCAL
B15:    LOCAL
B16:    LOCAL
B17:    LOCAL
        DW      .................!TOP
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
        ENDL
TOP:    END
