        JP      NOWHERE
        END
