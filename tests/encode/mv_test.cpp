// The MV family encoder: every form of MV, MVW, MVP, MVL and MVLD, the
// register ranges at their edges, the prebytes and the order of the
// checks that decides a bad line's code.
#include "statement_harness.h"

namespace {

using namespace encode_test;

// The cases run whole statements through the encoder and compare bytes and error code. The second
// column of a row switches the automatic prebytes: with 1, (10H) gets 30H in front, with 0 it gets
// none. (BP+n) needs none either way, and (#10H) gets its prebyte even with 0. Rows with two
// faults fix the order of the checks, so a change that only moves a check can fail them although
// every valid statement still assembles to the same bytes.
class Mv : public StatementTest {};

// Register destination: forms 1 to 8.
const Case register_destination[] = {
    // 1: r,value; the value is cut to the width of the register
    {"MV A,12H", 0, "08 12", ok},
    {"MV IL,0ABH", 0, "09 AB", ok},
    {"MV BA,1234H", 0, "0A 34 12", ok},
    {"MV I,1234H", 0, "0B 34 12", ok},
    {"MV X,12345H", 0, "0C 45 23 01", ok},
    {"MV S,12345H", 0, "0F 45 23 01", ok},
    {"MV A,1234H", 0, "08 34", ok},
    {"MV BA,12345H", 0, "0A 45 23", ok},
    {"MV B,1", 0, "", undefined},
    {"MV F,1", 0, "", undefined},
    {"MV IMR,1", 0, "", undefined},
    {"MVW A,1", 0, "", undefined},
    {"MVW X,1", 0, "", undefined},
    // 2: r,s in A..S
    {"MV IL,A", 0, "FD 10", ok},
    {"MV A,S", 0, "FD 07", ok},
    {"MV S,A", 0, "FD 70", ok},
    {"MV X,Y", 0, "FD 45", ok},
    {"MV B,IL", 0, "", undefined},
    {"MV IL,B", 0, "", undefined},
    {"MV IMR,A", 0, "", undefined},
    {"MV A,F", 0, "", undefined},
    {"MV B,B", 0, "", undefined},
    {"MVP X,Y", 0, "", undefined},
    // 3 and 4: A,B and B,A
    {"MV A,B", 0, "74", ok},
    {"MV B,A", 0, "75", ok},
    {"MVW A,B", 0, "", undefined},
    {"MVL B,A", 0, "", undefined},
    // 5: r,(n)
    {"MV A,(10H)", 0, "80 10", ok},
    {"MV A,(10H)", 1, "30 80 10", ok},
    {"MV S,(BP+5)", 1, "87 05", ok},
    {"MV IL,(PX+3)", 0, "81 03", ok},
    {"MV IL,(PX+3)", 1, "34 81 03", ok},
    {"MV X,(BP+PX)", 1, "24 84 00", ok},
    {"MV A,(#10H)", 0, "30 80 10", ok},
    {"MV A,(PY+1)", 0, "", prebyte_error},
    {"MV A,(BP+PY)", 1, "", prebyte_error},
    {"MV B,(10H)", 0, "", undefined},
    {"MV B,(PY+1)", 0, "", undefined},   // the register is checked before the prebyte
    {"MVW A,(PY+1)", 0, "", undefined},  // and the mnemonic before both
    // 6: r,[lmn]
    {"MV A,[12345H]", 0, "88 45 23 01", ok},
    {"MV S,[12345H]", 0, "8F 45 23 01", ok},
    {"MV IMR,[1]", 0, "", undefined},
    {"MV F,[12345H]", 0, "", undefined},
    {"MVP A,[1]", 0, "", undefined},
    // 7: r in A..U, [p...]
    {"MV A,[X]", 0, "90 04", ok},
    {"MV A,[X++]", 0, "90 24", ok},
    {"MV IL,[--X]", 0, "91 34", ok},
    {"MV U,[S+5]", 0, "96 87 05", ok},
    {"MV A,[Y-10H]", 0, "90 C5 10", ok},
    {"MV S,[X]", 0, "", undefined},
    {"MV B,[X]", 0, "", undefined},
    {"MV F,[X]", 0, "", undefined},
    {"MVW A,[X]", 0, "", undefined},
    // 8: r in A..U, [(k)...]
    {"MV A,[(20H)]", 0, "98 00 20", ok},
    {"MV U,[(BP+1)-2]", 0, "9E C0 01 02", ok},
    {"MV X,[(PX+1)+5]", 0, "9C 80 01 05", ok},
    {"MV X,[(PX+1)+5]", 1, "34 9C 80 01 05", ok},
    {"MV A,[(#20H)]", 0, "30 98 00 20", ok},
    {"MV A,[(PY+1)]", 0, "", prebyte_error},
    {"MV S,[(20H)]", 0, "", undefined},
    {"MV S,[(PY+1)]", 0, "", undefined},
    {"MVW A,[(PY+1)]", 0, "", undefined},
};

// A register's code is added to the opcode: A is 0, IL 1, X 4, U 6, S 7. MV X,value is thus 08H+4
// = 0CH, and in MV X,Y the byte after FDH holds both codes, destination first: 45H. Values and
// addresses go low byte first, so 12345H becomes 45 23 01. B is accepted only together with A,
// through the opcodes 74H and 75H. Forms 7 and 8 stop at U: with S, 90H+7 and 98H+7 would give 97H
// and 9FH, the opcodes of SC and RC.
TEST_F(Mv, RegisterDestination)
{
    for (const Case& c : register_destination)
        expect_case(c);
}

// Internal-RAM destination: forms 9 to 16.
const Case internal_destination[] = {
    // 9: (n),value, as wide as the mnemonic
    {"MV (10H),5", 0, "CC 10 05", ok},
    {"MV (10H),5", 1, "30 CC 10 05", ok},
    {"MV (10H),1234H", 0, "CC 10 34", ok},
    {"MVW (10H),1234H", 0, "CD 10 34 12", ok},
    {"MVW (10H),12345H", 0, "CD 10 45 23", ok},
    {"MVP (10H),12345H", 0, "DC 10 45 23 01", ok},
    {"MVL (10H),5", 0, "", undefined},
    {"MVLD (10H),5", 0, "", undefined},
    {"MVL (PY+1),5", 0, "", prebyte_error},  // the prebyte is checked first
    // 10: (n),r in A..S
    {"MV (10H),A", 0, "A0 10", ok},
    {"MV (10H),S", 0, "A7 10", ok},
    {"MV (BP+2),IL", 1, "A1 02", ok},
    {"MV (10H),B", 0, "", undefined},
    {"MV (10H),IMR", 0, "", undefined},
    {"MVW (10H),A", 0, "", undefined},
    {"MVW (PY+1),A", 0, "", undefined},     // the mnemonic, then the prebyte,
    {"MV (PY+1),B", 0, "", prebyte_error},  // then the register
    {"MV (PY+1),A", 0, "", prebyte_error},
    // 11: (n),(q)
    {"MV (10H),(20H)", 0, "C8 10 20", ok},
    {"MV (10H),(20H)", 1, "32 C8 10 20", ok},
    {"MV (BP+10H),(BP+20H)", 0, "C8 10 20", ok},
    {"MV (BP+10H),(BP+20H)", 1, "C8 10 20", ok},
    {"MVW (10H),(20H)", 0, "C9 10 20", ok},
    {"MVP (10H),(20H)", 0, "CA 10 20", ok},
    {"MVL (10H),(20H)", 0, "CB 10 20", ok},
    {"MVLD (10H),(20H)", 0, "CF 10 20", ok},
    {"MVLD (PX+1),(PY+2)", 1, "37 CF 01 02", ok},
    {"MV (10H),(#20H)", 0, "32 C8 10 20", ok},
    {"MV (BP+1),(PY+2)", 0, "C8 01 02", ok},
    {"MV (BP+1),(PY+2)", 1, "23 C8 01 02", ok},
    {"MV (PY+1),(10H)", 0, "", prebyte_error},
    {"MV (10H),(PX+1)", 0, "", prebyte_error},
    {"MV (10H),(BP+PX)", 1, "", prebyte_error},
    // 12: (n),[lmn]
    {"MV (10H),[12345H]", 0, "D0 10 45 23 01", ok},
    {"MVW (10H),[12345H]", 0, "D1 10 45 23 01", ok},
    {"MVP (10H),[12345H]", 0, "D2 10 45 23 01", ok},
    {"MVL (10H),[12345H]", 1, "30 D3 10 45 23 01", ok},
    {"MVLD (10H),[1]", 0, "", undefined},
    {"MVLD (PY+1),[1]", 0, "", prebyte_error},
    // 13: (n),[p]
    {"MV (10H),[X]", 0, "E0 04 10", ok},
    {"MVW (10H),[X]", 0, "E1 04 10", ok},
    {"MVP (10H),[S]", 0, "E2 07 10", ok},
    {"MVL (10H),[X]", 0, "", undefined},
    {"MVL (PY+1),[X]", 0, "", prebyte_error},
    {"MVLD (10H),[X]", 0, "", undefined},
    // 14: (n),[p+d], (n),[p-d]
    {"MV (10H),[X+5]", 0, "E0 84 10 05", ok},
    {"MV (10H),[Y-3]", 0, "E0 C5 10 03", ok},
    {"MVW (10H),[A+1]", 0, "E1 80 10 01", ok},
    {"MVP (10H),[U-1]", 0, "E2 C6 10 01", ok},
    {"MVL (10H),[X+5]", 0, "56 84 10 05", ok},
    {"MVLD (10H),[X+5]", 0, "", undefined},
    // 15: (n),[p++], (n),[--p]
    {"MV (10H),[X++]", 0, "E0 24 10", ok},
    {"MV (10H),[--S]", 0, "E0 37 10", ok},
    {"MVW (10H),[X++]", 0, "E1 24 10", ok},
    {"MVP (10H),[--IL]", 0, "E2 31 10", ok},
    {"MVL (10H),[X++]", 0, "E3 24 10", ok},
    {"MVLD (10H),[X++]", 0, "", undefined},
    // 16: (n),[(k)...]
    {"MV (10H),[(20H)]", 0, "F0 00 10 20", ok},
    {"MV (10H),[(20H)+3]", 0, "F0 80 10 20 03", ok},
    {"MVW (10H),[(20H)-2]", 0, "F1 C0 10 20 02", ok},
    {"MVP (10H),[(20H)]", 0, "F2 00 10 20", ok},
    {"MVL (10H),[(20H)]", 0, "F3 00 10 20", ok},
    {"MVLD (10H),[(20H)]", 0, "", undefined},
    {"MV (PX+1),[(PY+2)]", 1, "37 F0 00 01 02", ok},
    {"MV (10H),[(PX+1)]", 0, "", prebyte_error},
};

// MV, MVW, MVP and MVL mostly add 0 to 3 to a base, as in C8H to CBH, with exceptions: an
// immediate takes CCH, CDH and then DCH, CEH being TCP. With a pointer, a mode byte follows the
// opcode: the register code plus 00H for [p], 20H for [p++], 30H for [--p], 80H for [p+d] or C0H
// for [p-d]. The displacement is stored without its sign and comes last, so [Y-3] into (10H) is E0
// C5 10 03. MVL with a displacement has an opcode of its own, 56H.
TEST_F(Mv, InternalDestination)
{
    // Prebytes go by position: (PX+n) is valid only as the first internal operand and (PY+n) only
    // as the second. A (PY+n) that stands alone counts as the first and is refused, while
    // (PX+1),(PY+2) share the single prebyte 37H.
    for (const Case& c : internal_destination)
        expect_case(c);
}

// External destination: forms 17 to 24, and the pairs no form takes.
const Case external_destination[] = {
    // 17: [lmn],r
    {"MV [12345H],A", 0, "A8 45 23 01", ok},
    {"MV [12345H],S", 0, "AF 45 23 01", ok},
    {"MV [1],B", 0, "", undefined},
    {"MVW [1],A", 0, "", undefined},
    // 18: [lmn],(n)
    {"MV [12345H],(10H)", 0, "D8 45 23 01 10", ok},
    {"MV [12345H],(10H)", 1, "30 D8 45 23 01 10", ok},
    {"MVW [12345H],(10H)", 0, "D9 45 23 01 10", ok},
    {"MVP [12345H],(10H)", 0, "DA 45 23 01 10", ok},
    {"MVL [12345H],(10H)", 0, "DB 45 23 01 10", ok},
    {"MVLD [1],(10H)", 0, "", undefined},
    {"MVLD [1],(PY+1)", 0, "", prebyte_error},
    // 19: [p...],r in A..U
    {"MV [X],U", 0, "B6 04", ok},
    {"MV [--U],A", 0, "B0 36", ok},
    {"MV [X++],A", 0, "B0 24", ok},
    {"MV [X+2],A", 0, "B0 84 02", ok},
    {"MV [Y-2],IL", 0, "B1 C5 02", ok},
    {"MV [X],S", 0, "", undefined},
    {"MV [X],IMR", 0, "", undefined},
    {"MVW [X],A", 0, "", undefined},
    // 20: [p],(n)
    {"MV [X],(10H)", 0, "E8 04 10", ok},
    {"MVW [X],(10H)", 0, "E9 04 10", ok},
    {"MVP [A],(10H)", 0, "EA 00 10", ok},
    {"MVL [X],(10H)", 0, "", undefined},
    // 21: [p+d],(n), [p-d],(n)
    {"MV [X+5],(10H)", 0, "E8 84 10 05", ok},
    {"MVW [S-1],(10H)", 0, "E9 C7 10 01", ok},
    {"MVP [X+5],(10H)", 0, "EA 84 10 05", ok},
    {"MVL [Y-3],(20H)", 0, "5E C5 20 03", ok},
    {"MVLD [X+5],(10H)", 0, "", undefined},
    // 22: [p++],(n), [--p],(n)
    {"MV [X++],(10H)", 0, "E8 24 10", ok},
    {"MVW [--X],(10H)", 0, "E9 34 10", ok},
    {"MVP [S++],(10H)", 0, "EA 27 10", ok},
    {"MVL [--Y],(10H)", 0, "EB 35 10", ok},
    {"MVLD [X++],(10H)", 0, "", undefined},
    // 23: [(k)...],r in A..U
    {"MV [(20H)],A", 0, "B8 00 20", ok},
    {"MV [(20H)+3],U", 0, "BE 80 20 03", ok},
    {"MV [(20H)-1],IL", 0, "B9 C0 20 01", ok},
    {"MV [(20H)],S", 0, "", undefined},
    {"MV [(PY+1)],S", 0, "", prebyte_error},  // the prebyte is checked first
    {"MVW [(20H)],A", 0, "", undefined},
    {"MVW [(PY+1)],A", 0, "", prebyte_error},
    // 24: [(k)...],(n)
    {"MV [(20H)+3],(10H)", 0, "F8 80 20 10 03", ok},
    {"MVW [(20H)],(10H)", 0, "F9 00 20 10", ok},
    {"MVP [(20H)-1],(10H)", 0, "FA C0 20 10 01", ok},
    {"MVL [(20H)],(10H)", 0, "FB 00 20 10", ok},
    {"MVLD [(20H)],(10H)", 0, "", undefined},
    {"MVLD [(PY+1)],(10H)", 0, "", prebyte_error},
    {"MV [(PX+1)],(PY+2)", 1, "37 F8 00 01 02", ok},
    {"MV [(PY+1)],(10H)", 0, "", prebyte_error},
    // no form
    {"MV 5,A", 0, "", undefined},
    {"MV 5,(10H)", 0, "", undefined},
    {"MV [1],5", 0, "", undefined},
    {"MV [X],5", 0, "", undefined},
    {"MV [(1)],5", 0, "", undefined},
    {"MV [X],[Y]", 0, "", undefined},
    {"MV [1],[2]", 0, "", undefined},
    {"MV [(1)],[X]", 0, "", undefined},
    {"MV (10H),IL+1", 0, "CC 10 42", ok},  // IL+1 is a value: the label IL plus 1
};

// The byte order follows the operands here too, except for the displacement, which stays last:
// [12345H],(10H) is D8 45 23 01 10, and [(20H)+3],(10H) is F8 80 20 10 03. The checks do not run
// in the same order in every form: MVW [(PY+1)],A reports the prebyte, whereas MVW (PY+1),A among
// the internal destinations reports the mnemonic. Merging the checks of two forms would change
// such codes.
TEST_F(Mv, ExternalDestination)
{
    // The last row needs a label spelled like a register: IL+1 is 41H+1 = 42H. The rows that use
    // IL alone must still take it as the register, even with the label defined.
    define("IL", 0x41);
    for (const Case& c : external_destination)
        expect_case(c);
}

// Separators and the classifier's codes come first, in reading order.
const Case reading[] = {
    {"MV A", 0, "", separator},
    {"MV A;comment", 0, "", separator},
    {"MV A,5,6", 0, "", separator},
    {"MV A,12H ;comment", 0, "08 12", ok},
    {"MV A,", 0, "", ErrorCode::missing_operand},
    {"MV ,A", 0, "", ErrorCode::missing_operand},
    {"MV (),5,6", 0, "", ErrorCode::bad_internal_ram},  // the destination before the second comma
    {"MV A,(),6", 0, "", separator},
    {"MV A,[(20H]", 0, "", ErrorCode::bad_external_memory},
    {"MV A,[Q++]", 0, "", ErrorCode::unevaluable_operand},
    {"MV [],A", 0, "", ErrorCode::missing_operand},
    {"MV A,NOWHERE", 0, "", ErrorCode::label_not_found},
    {"MV A,(NOWHERE)", 0, "", ErrorCode::bad_internal_ram},
};

// The order is destination, second comma, source. An extra operand therefore hides a bad source,
// as MV A,(),6 reports the separator, but not a bad destination, as MV (),5,6 reports the internal
// RAM. A comment is no substitute for the missing comma, though after complete operands it is
// accepted.
TEST_F(Mv, ReadingOrder)
{
    for (const Case& c : reading)
        expect_case(c);
}

// The length depends on kinds and modes only: a label still undefined in
// pass 1 sizes the statement as its value does in the code pass.
TEST_F(Mv, SameLengthBeforeTheLabelIsKnown)
{
    // LATER stands in turn for an immediate, an internal address, an external address and a
    // displacement. The sizes come from the forms alone: MV A,LATER takes 2 bytes and MV X,LATER
    // 4, whatever the value. If a size followed the value, the addresses of all labels after the
    // statement would shift between the passes.
    const char* statements[] = {"MV A,LATER", "MV X,LATER", "MVP (LATER),LATER", "MV [LATER],(LATER)",
                                "MV (10H),[(LATER)+LATER]", "MV [X+LATER],A"};
    for (const char* s : statements) {
        SCOPED_TRACE(s);
        // LATER has no definition yet, and this pass has to accept that without an error while
        // still advancing by the full length.
        Outcome first = assemble(s, 0, 0x100, Pass::labels);
        EXPECT_EQ(static_cast<int>(first.error), 0);
        // 12345H is wider than the one-byte fields it lands in, so the code pass must cut it
        // there, neither lengthening the statement nor reporting an error.
        define("LATER", 0x12345);
        Outcome code = assemble(s, 0, 0x100, Pass::code);
        EXPECT_EQ(static_cast<int>(code.error), 0);
        EXPECT_EQ(first.length, code.length);
        // The next statement needs LATER undefined again for its first pass. The reset drops all
        // labels, so the root label has to be created anew after it.
        reset_label_state();
        create_root_label();
    }
}

}  // namespace
