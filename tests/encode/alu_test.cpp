// The two-operand arithmetic and logic encoder: every form of its 26
// mnemonics, the register ranges, the prebytes, and the lines no form takes.
#include "statement_harness.h"

namespace {

using namespace encode_test;

// The fixture adds nothing to StatementTest; it only groups these tests under one name. Each table
// row gives the source line, a setting of 0 or 1, the expected bytes in hex and the expected
// error. A row that fails expects no bytes at all, so a refused line must not leave a prebyte or
// an opcode behind.
class Alu : public StatementTest {};

// ADD, SUB, ADC, SBC.
const Case arithmetic[] = {
    {"ADD A,12H", 0, "40 12", ok},
    {"SUB A,1234H", 0, "48 34", ok},
    {"ADC A,0FFH", 0, "50 FF", ok},
    {"SBC A,-1", 0, "58 FF", ok},
    {"ADD (10H),5", 0, "41 10 05", ok},
    {"ADD (10H),5", 1, "30 41 10 05", ok},
    {"ADD (BP+10H),5", 0, "41 10 05", ok},
    {"ADD (BP+10H),5", 1, "41 10 05", ok},
    {"ADD (#10H),5", 0, "30 41 10 05", ok},
    {"SUB (PX+1),2", 1, "34 49 01 02", ok},
    {"ADC (10H),2", 0, "51 10 02", ok},
    {"SBC (10H),2", 0, "59 10 02", ok},
    {"ADD (20H),A", 0, "43 20", ok},
    {"ADD (BP+PX),A", 1, "24 43 00", ok},
    {"SUB (20H),A", 0, "4B 20", ok},
    {"ADC (20H),A", 0, "53 20", ok},
    {"SBC (20H),A", 0, "5B 20", ok},
    {"ADD A,(20H)", 0, "42 20", ok},
    {"ADD A,(PX+1)", 1, "34 42 01", ok},  // a single (n) is the first for the prebyte
    {"SUB A,(20H)", 0, "4A 20", ok},
    {"ADC A,(20H)", 0, "52 20", ok},
    {"SBC A,(20H)", 0, "5A 20", ok},
    // r,r': the first register gives the width
    {"ADD A,IL", 0, "46 01", ok},
    {"ADD IL,A", 0, "46 10", ok},
    {"ADD BA,I", 0, "44 23", ok},
    {"ADD I,S", 0, "44 37", ok},
    {"ADD X,A", 0, "45 40", ok},
    {"ADD S,U", 0, "45 76", ok},
    {"SUB A,S", 0, "4E 07", ok},
    {"SUB I,BA", 0, "4C 32", ok},
    {"SUB Y,X", 0, "4D 54", ok},
    {"ADD B,A", 0, "", undefined},
    {"ADD A,B", 0, "", undefined},
    {"ADD IMR,A", 0, "", undefined},
    {"SUB A,F", 0, "", undefined},
    {"ADC A,IL", 0, "", undefined},
    {"SBC X,Y", 0, "", undefined},
    // no form
    {"ADD [12345H],1", 0, "", undefined},
    {"ADD (10H),(20H)", 0, "", undefined},
    {"ADD X,5", 0, "", undefined},
    {"ADD 5,A", 0, "", undefined},
    {"ADD A,[X]", 0, "", undefined},
    {"ADD IL,(10H)", 0, "", undefined},
    {"ADD (PY+1),5", 0, "", prebyte_error},
    {"ADD (PY+1),A", 0, "", prebyte_error},
    {"ADD A,(BP+PY)", 0, "", prebyte_error},
};

// With the setting at 1 a plain (10H) takes the prebyte 30 while (BP+10H) takes none; with it at 0
// both encode alike, and (#10H) still takes 30. In the register forms the second byte holds the
// first register in its high half and the second in its low half: ADD X,A is 45 40, as X is 4 and
// A is 0. Immediates keep their low byte, so 1234H gives 34 and -1 gives FF.
TEST_F(Alu, Arithmetic)
{
    for (const Case& c : arithmetic)
        expect_case(c);
}

// AND, OR, XOR, CMP, TEST.
const Case logic[] = {
    {"AND A,0FH", 0, "70 0F", ok},
    {"OR A,0FH", 0, "78 0F", ok},
    {"XOR A,0FH", 0, "68 0F", ok},
    {"CMP A,0FH", 0, "60 0F", ok},
    {"TEST A,0FH", 0, "64 0F", ok},
    {"AND (10H),1", 0, "71 10 01", ok},
    {"OR (10H),1", 0, "79 10 01", ok},
    {"XOR (10H),1", 0, "69 10 01", ok},
    {"CMP (10H),1", 0, "61 10 01", ok},
    {"TEST (10H),1", 1, "30 65 10 01", ok},
    {"AND [12345H],0FH", 0, "72 45 23 01 0F", ok},
    {"OR [12345H],0FH", 0, "7A 45 23 01 0F", ok},
    {"XOR [12345H],0FH", 0, "6A 45 23 01 0F", ok},
    {"CMP [12345H],0FH", 0, "62 45 23 01 0F", ok},
    {"TEST [12345H],0FH", 1, "66 45 23 01 0F", ok},
    {"AND (20H),A", 0, "73 20", ok},
    {"OR (20H),A", 0, "7B 20", ok},
    {"XOR (20H),A", 0, "6B 20", ok},
    {"CMP (20H),A", 0, "63 20", ok},
    {"TEST (20H),A", 0, "67 20", ok},
    {"AND A,(20H)", 0, "77 20", ok},
    {"OR A,(20H)", 0, "7F 20", ok},
    {"XOR A,(20H)", 0, "6F 20", ok},
    {"AND (10H),(20H)", 0, "76 10 20", ok},
    {"AND (10H),(20H)", 1, "32 76 10 20", ok},
    {"OR (10H),(20H)", 0, "7E 10 20", ok},
    {"XOR (10H),(20H)", 0, "6E 10 20", ok},
    {"CMP (10H),(20H)", 0, "B7 10 20", ok},
    {"AND (PX+1),(PY+2)", 1, "37 76 01 02", ok},
    {"AND (PY+1),(PX+2)", 1, "", prebyte_error},
    {"AND [X],1", 0, "", undefined},
    {"AND A,IL", 0, "", undefined},
    {"CMP A,(20H)", 0, "", undefined},
    {"TEST A,(20H)", 0, "", undefined},
    {"TEST (10H),(20H)", 0, "", undefined},
    {"TEST (PY+1),(20H)", 0, "", undefined},  // no form, so no prebyte to refuse
};

// Addresses in brackets are written low byte first: 12345H becomes 45 23 01. The form with two
// internal RAM operands is 76, 7E and 6E for AND, OR and XOR, six above their immediate forms, but
// CMP has B7 there, since 66 is already TEST with a bracketed address. PY is accepted in the
// second operand only, so swapping PX and PY turns 37 76 01 02 into a prebyte error.
TEST_F(Alu, Logic)
{
    for (const Case& c : logic)
        expect_case(c);
}

// ADCL to DSBL, the exchanges, PMDF, CMPW, CMPP and ADDB to SUBP.
const Case special[] = {
    {"ADCL (10H),(20H)", 0, "54 10 20", ok},
    {"ADCL (10H),A", 0, "55 10", ok},
    {"SBCL (10H),(20H)", 0, "5C 10 20", ok},
    {"SBCL (10H),A", 0, "5D 10", ok},
    {"DADL (10H),(20H)", 0, "C4 10 20", ok},
    {"DADL (10H),A", 0, "C5 10", ok},
    {"DSBL (10H),(20H)", 0, "D4 10 20", ok},
    {"DSBL (10H),A", 1, "30 D5 10", ok},
    {"ADCL A,(10H)", 0, "", undefined},
    {"ADCL A,5", 0, "", undefined},
    {"DADL (10H),5", 0, "", undefined},
    {"EX (10H),(20H)", 0, "C0 10 20", ok},
    {"EXW (10H),(20H)", 0, "C1 10 20", ok},
    {"EXP (10H),(20H)", 0, "C2 10 20", ok},
    {"EXL (10H),(20H)", 0, "C3 10 20", ok},
    {"EXL (10H),(20H)", 1, "32 C3 10 20", ok},
    {"EX A,B", 0, "DD", ok},
    {"EX X,Y", 0, "ED 45", ok},
    {"EX S,A", 0, "ED 70", ok},
    {"EX A,S", 0, "ED 07", ok},
    {"EX B,A", 0, "", undefined},
    {"EX A,IMR", 0, "", undefined},
    {"EX (10H),A", 0, "", undefined},
    {"EXW A,B", 0, "", undefined},
    {"EXW X,Y", 0, "", undefined},
    {"PMDF (10H),5", 0, "47 10 05", ok},
    {"PMDF (10H),A", 0, "57 10", ok},
    {"PMDF A,5", 0, "", undefined},
    {"PMDF (10H),(20H)", 0, "", undefined},
    {"CMPW (10H),(20H)", 0, "C6 10 20", ok},
    {"CMPW (10H),BA", 0, "D6 02 10", ok},
    {"CMPW (10H),S", 1, "30 D6 07 10", ok},
    {"CMPW (#10H),(20H)", 0, "32 C6 10 20", ok},
    {"CMPW (10H),(#20H)", 0, "32 C6 10 20", ok},
    {"CMPW (10H),B", 0, "", undefined},
    {"CMPW (PY+1),B", 0, "", undefined},
    {"CMPW (10H),5", 0, "", undefined},
    {"CMPP (10H),(20H)", 0, "C7 10 20", ok},
    {"CMPP (10H),X", 0, "D7 04 10", ok},
    {"CMPP (PX+1),X", 1, "34 D7 04 01", ok},
    {"CMPP (PY+1),X", 0, "", prebyte_error},
    {"ADDB X,Y", 0, "46 45", ok},
    {"SUBB S,A", 0, "4E 70", ok},
    {"ADDW A,IL", 0, "44 01", ok},
    {"SUBW X,S", 0, "4C 47", ok},
    {"ADDP A,S", 0, "45 07", ok},
    {"SUBP BA,I", 0, "4D 23", ok},
    {"ADDB B,A", 0, "", undefined},
    {"ADDP A,IMR", 0, "", undefined},
    {"SUBW A,5", 0, "", undefined},
};

// Here the mnemonic fixes the width, not the first register: ADDB X,Y is 46 45, although ADD with
// X first uses 45. CMPW and CMPP with a register put the register byte before the internal RAM
// address, so CMPW (10H),BA is D6 02 10. The form is chosen before the prebyte: CMPW (PY+1),B is
// undefined, while CMPP (PY+1),X, which has a form, gets the prebyte error.
TEST_F(Alu, MultiByteExchangeAndWidthForms)
{
    for (const Case& c : special)
        expect_case(c);
}

// These rows fix which error wins when a line is malformed. The operand count comes before the
// contents: ADD A,(),1 reports the separator, not the empty parentheses that ADD (),5 reports. The
// last row shows that a trailing comment does not count as an extra operand.
const Case reading[] = {
    {"ADD A", 0, "", separator},
    {"ADD A,1,2", 0, "", separator},
    {"ADD A,", 0, "", ErrorCode::missing_operand},
    {"ADD ,5", 0, "", ErrorCode::missing_operand},
    {"ADD (),5", 0, "", ErrorCode::bad_internal_ram},
    {"ADD A,(),1", 0, "", separator},
    {"AND [Q++],1", 0, "", ErrorCode::unevaluable_operand},
    {"ADD A,5/0", 0, "", ErrorCode::division_by_zero},
    {"CMP A,'x' ;compare", 0, "60 78", ok},
};

TEST_F(Alu, ReadingOrder)
{
    for (const Case& c : reading)
        expect_case(c);
}

}  // namespace

namespace {

using namespace encode_test;

// A group and base that name no mnemonic, among them numbers past either
// end of the groups, emit nothing: a valid pair of operands is read first.
TEST_F(Alu, GroupAndBaseOfNoMnemonicAreUndefined)
{
    // The bases matter as much as the groups: 40H fails with groups 0, 4 and 13, and 41H, one past
    // the base of ADD, fails with group 1.
    const struct {
        uint8_t group;
        uint8_t base;
    } cases[] = {{0, 0x40}, {1, 0x41}, {4, 0x40}, {12, 0x50}, {13, 0x40}, {255, 0x00}};
    for (const auto& c : cases) {
        // std::to_string takes the bytes as integers, so the trace reads "255/0" rather than
        // holding raw characters.
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.base));
        // A,5 is a pair that ADD accepts, so the error can come only from the group and base. The
        // line is written afresh for each case and closed with the end marker.
        std::snprintf(line, sizeof line, " A,5%c", end_marker);
        // Column 1 skips the leading blank and points at the A.
        col = 1;
        ErrorCode error = ok;
        // capture hands back the emitted bytes, so the error code leaves the lambda through the
        // reference to the local variable.
        Outcome out = capture([&] { error = encode_alu(static_cast<AluGroup>(c.group), c.base, col); });
        EXPECT_EQ(error, undefined);
        EXPECT_EQ(out.bytes, "");
    }
}

}  // namespace
