" mirk sources: *.asm (the name mirk adds when none is typed) and the
" INCLUDE files, *.inc. Remove the patterns you use for other assemblers.
autocmd BufRead,BufNewFile *.asm,*.inc set filetype=mirk
