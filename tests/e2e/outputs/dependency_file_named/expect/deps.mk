prog.obj: prog.asm
