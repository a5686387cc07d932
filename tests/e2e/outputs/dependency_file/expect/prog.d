prog.bin: prog.asm lib/defs.inc

lib/defs.inc:
