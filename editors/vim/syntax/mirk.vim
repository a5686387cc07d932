" Vim syntax file for mirk, the SC62015 (E500) cross-assembler.
" Install: copy editors/vim/syntax and editors/vim/ftdetect into
" ~/.vim (or ~/.config/nvim), or add editors/vim to 'runtimepath'.
" The keyword lists hold every mnemonic and directive mirk knows, and the
" patterns every function and operator; a test of the mirk sources checks
" them against its keyword and operator tables.

if exists("b:current_syntax")
  finish
endif

syn case ignore
syn iskeyword @,48-57,_

syn keyword mirkMnemonic MV MVW MVP MVL MVLD EX EXW EXP EXL SWAP
syn keyword mirkMnemonic ADD SUB ADC SBC AND OR XOR CMP TEST ADCL SBCL DADL DSBL
syn keyword mirkMnemonic ADDB ADDW ADDP SUBB SUBW SUBP
syn keyword mirkMnemonic INC DEC ROR ROL SHR SHL DSRL DSLL PMDF CMPW CMPP
syn keyword mirkMnemonic JP JPF JPZ JPNZ JPC JPNC CALL CALLF JR JRZ JRNZ JRC JRNC
syn keyword mirkMnemonic PUSHS PUSHU POPS POPU
syn keyword mirkMnemonic RET RETF RETI WAIT NOP TCP HALT OFF IR RESET SC RC

syn keyword mirkDirective END ORG EQU LOCAL ENDL DB DM DW DP DS PRE
syn keyword mirkDirective PRE_ON PRE_OFF PRE_PUSH PRE_POP SCOPE_ON SCOPE_OFF
syn keyword mirkDirective INCLUDE MACRO ENDM
syn keyword mirkDirective IF ELSE ENDIF IFDEF IFNDEF REPT ENDR
syn keyword mirkDirective INCBIN ALIGN ERROR WARNING ASSERT

syn keyword mirkRegister A IL BA I X Y U S B F IMR BP PX PY

" The functions of expressions, where their '(' follows at once (a label
" may have such a name), and the operators, the two-character ones first.
syn match mirkFunction "\<\%(LOW\|HIGH\|PAGE\|DEFINED\)\ze("
syn match mirkOperator "||\|&&\|==\|!=\|<>\|<=\|>=\|<<\|>>\|\*\|/\|+\|-\|%\|&\||\|\^\|\~\|<\|>\|=\|!"

" Numbers: the radix is the last character (H, B, O, D or none for
" decimal), or a $ prefix for hexadecimal; _ may follow the first digit.
syn match mirkNumber "\<[0-9][0-9_]*[dD]\=\>"
syn match mirkNumber "\<[0-7][0-7_]*[oO]\>"
syn match mirkNumber "\<[01][01_]*[bB]\>"
syn match mirkNumber "\<[0-9][0-9a-fA-F_]*[hH]\>"
syn match mirkNumber "\$[0-9a-fA-F_]*"

" INCLUDE arguments @0 to @9.
syn match mirkArgument "@[0-9]"
" The repetition number of a REPT block.
syn match mirkArgument "@@"

" A label starts in column 1 and ends with a colon.
syn match mirkLabel "^[A-Za-z0-9_]\+:"

" Strings and character constants in single quotes; '' is a quote.
syn region mirkString start="'" skip="''" end="'" end="$" oneline
" The texts of INCBIN, ERROR, WARNING and ASSERT may also stand in double
" quotes; "" is a quote.
syn region mirkString start=+"+ skip=+""+ end=+"+ end="$" oneline

syn match mirkComment ";.*$" contains=@Spell

hi def link mirkMnemonic  Statement
hi def link mirkDirective PreProc
hi def link mirkRegister  Identifier
hi def link mirkFunction  Function
hi def link mirkOperator  Operator
hi def link mirkNumber    Number
hi def link mirkArgument  Special
hi def link mirkLabel     Label
hi def link mirkString    String
hi def link mirkComment   Comment

let b:current_syntax = "mirk"
