; Includes another file, passing its own argument on.
        INCLUDE inc.asm,@0,3
        INCLUDE open.asm
        END
