// Statement dispatch: the driver's entry into the instruction encoders
// and the directives.
#pragma once

// Runs the operation whose KeywordId is id (-1 for an operation that is no
// keyword): its class, base opcode, single opcode or directive action,
// then its encoder; an operation that is no keyword is an undefined
// instruction. col is on the separator that ended the operation.
void dispatch_statement(int id);
