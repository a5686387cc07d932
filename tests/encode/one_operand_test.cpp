// The single-operand encoder: every form of its 27 mnemonics, the stack
// expansions of PUSHS and POPS, and the relative branches with their
// range, tested in the code pass only.
#include "statement_harness.h"

namespace {

using namespace encode_test;

// The inherited SetUp resets the assembler's global state, fills the character and keyword tables
// and creates the root label before each test. It runs once per TEST_F, not once per table row.
class OneOperand : public StatementTest {};

// A lone internal-RAM operand takes its prebyte from the first-operand side of the selection:
// (10H) gives 30 and (PX+2) gives 34, both only with automatic prebytes on. (#10H) gets its 30
// even with them off, and a PY form is refused in either state. Rows with "" also require that loc
// stays put, so a refused statement may not leave a prebyte behind.
const Case shifts_and_counts[] = {
    {"SWAP A", 0, "EE", ok},
    {"SWAP X", 0, "", undefined},
    {"SWAP (10H)", 0, "", undefined},
    {"INC A", 0, "6C 00", ok},
    {"INC IL", 0, "6C 01", ok},
    {"INC X", 0, "6C 04", ok},
    {"INC S", 0, "6C 07", ok},
    {"INC (10H)", 0, "6D 10", ok},
    {"INC (10H)", 1, "30 6D 10", ok},
    {"DEC A", 0, "7C 00", ok},
    {"DEC S", 0, "7C 07", ok},
    {"DEC (20H)", 0, "7D 20", ok},
    {"DEC (PX+2)", 1, "34 7D 02", ok},
    {"INC B", 0, "", undefined},
    {"INC F", 0, "", undefined},
    {"DEC IMR", 0, "", undefined},
    {"INC 5", 0, "", undefined},
    {"INC [X]", 0, "", undefined},
    {"INC (PY+1)", 0, "", prebyte_error},
    {"ROR A", 0, "E4", ok},
    {"ROL A", 0, "E6", ok},
    {"SHR A", 0, "F4", ok},
    {"SHL A", 0, "F6", ok},
    {"ROR (10H)", 0, "E5 10", ok},
    {"ROL (10H)", 0, "E7 10", ok},
    {"SHR (10H)", 0, "F5 10", ok},
    {"SHL (10H)", 0, "F7 10", ok},
    {"SHL (#10H)", 0, "30 F7 10", ok},
    {"ROR X", 0, "", undefined},
    {"ROL IL", 0, "", undefined},
    {"SHR 1", 0, "", undefined},
    {"SHL (BP+PY)", 0, "", prebyte_error},
    {"DSRL (10H)", 0, "FC 10", ok},
    {"DSLL (10H)", 0, "EC 10", ok},
    {"DSLL (BP+PX)", 1, "24 EC 00", ok},
    {"DSRL A", 0, "", undefined},
    {"DSLL 10H", 0, "", undefined},
};

// Rows can share one SetUp because assemble and capture set line, col, auto_prebyte, loc and
// line_err again for each statement.
TEST_F(OneOperand, ShiftsAndCounts)
{
    for (const Case& c : shifts_and_counts)
        expect_case(c);
}

// Addresses are emitted low byte first: 12345H becomes 45 23 after JP, and 45 23 01 after JPF,
// which has room for the third byte. (BP+10H) needs no prebyte in either state, while (10H) gains
// 30 once automatic prebytes are on.
const Case jumps_and_calls[] = {
    {"JP 1234H", 0, "02 34 12", ok},
    {"JP 12345H", 0, "02 45 23", ok},  // the high byte is dropped without an error
    {"JPF 12345H", 0, "03 45 23 01", ok},
    {"JPZ 1234H", 0, "14 34 12", ok},
    {"JPNZ 1234H", 0, "15 34 12", ok},
    {"JPC 1234H", 0, "16 34 12", ok},
    {"JPNC 1234H", 0, "17 34 12", ok},
    {"CALL 1234H", 0, "04 34 12", ok},
    {"CALLF 12345H", 0, "05 45 23 01", ok},
    {"JP (10H)", 0, "10 10", ok},
    {"JP (10H)", 1, "30 10 10", ok},
    {"JP (BP+10H)", 0, "10 10", ok},
    {"JP (BP+10H)", 1, "10 10", ok},
    {"JP A", 0, "11 00", ok},
    {"JP X", 0, "11 04", ok},
    {"JP S", 0, "11 07", ok},
    {"JP B", 0, "", undefined},
    {"JP IMR", 0, "", undefined},
    {"JP [1234H]", 0, "", undefined},
    {"JP (PY+1)", 0, "", prebyte_error},
    {"JPF A", 0, "", undefined},
    {"JPF (10H)", 0, "", undefined},
    {"JPNZ (10H)", 0, "", undefined},
    {"CALL A", 0, "", undefined},
    {"CALLF [1]", 0, "", undefined},
    {"JP", 0, "", ErrorCode::missing_operand},
    {"JP 1,2", 0, "", separator},
    {"JP NOWHERE", 0, "", ErrorCode::label_not_found},
    {"CALL 1234H ;subroutine", 0, "04 34 12", ok},
};

TEST_F(OneOperand, JumpsAndCalls)
{
    // The default pass is the code pass, which is why an unknown label is an error here; the
    // earlier passes count it as zero.
    for (const Case& c : jumps_and_calls)
        expect_case(c);
}

// PUSHU and POPU fit in one byte, while PUSHS and POPS take two for A, X and Y, one for F and four
// for IMR.
const Case stack[] = {
    {"PUSHU A", 0, "28", ok},
    {"PUSHU IL", 0, "29", ok},
    {"PUSHU Y", 0, "2D", ok},
    {"PUSHU F", 0, "2E", ok},
    {"PUSHU IMR", 0, "2F", ok},
    {"POPU A", 0, "38", ok},
    {"POPU BA", 0, "3A", ok},
    {"POPU Y", 0, "3D", ok},
    {"POPU F", 0, "3E", ok},
    {"POPU IMR", 0, "3F", ok},
    {"PUSHU U", 0, "", undefined},
    {"PUSHU S", 0, "", undefined},
    {"PUSHU B", 0, "", undefined},
    {"POPU U", 0, "", undefined},
    {"POPU S", 0, "", undefined},
    {"POPU B", 0, "", undefined},
    {"PUSHU 5", 0, "", undefined},
    {"POPU (10H)", 0, "", undefined},
    // PUSHS r is MV [--S],r; POPS r is MV r,[S++]
    {"PUSHS F", 0, "4F", ok},
    {"POPS F", 0, "5F", ok},
    {"PUSHS A", 0, "B0 37", ok},
    {"PUSHS X", 0, "B4 37", ok},
    {"PUSHS Y", 0, "B5 37", ok},
    {"POPS A", 0, "90 27", ok},
    {"POPS X", 0, "94 27", ok},
    {"POPS Y", 0, "95 27", ok},
    // IMR is the cell FBh: its prebyte 30h whatever auto_prebyte holds
    {"PUSHS IMR", 0, "30 E8 37 FB", ok},
    {"PUSHS IMR", 1, "30 E8 37 FB", ok},
    {"POPS IMR", 0, "30 E0 27 FB", ok},
    {"POPS IMR", 1, "30 E0 27 FB", ok},
    {"PUSHS U", 0, "", undefined},
    {"PUSHS S", 0, "", undefined},
    {"PUSHS B", 0, "", undefined},
    {"POPS U", 0, "", undefined},
    {"POPS S", 0, "", undefined},
    {"POPS B", 0, "", undefined},
    {"PUSHS (10H)", 0, "", undefined},
    {"POPS 1", 0, "", undefined},
    {"PUSHS A,X", 0, "", separator},
};

TEST_F(OneOperand, Stack)
{
    // The expected length comes from the text of the bytes: "30 E8 37 FB" has 11 characters, and
    // (11 + 1) / 3 gives 4.
    for (const Case& c : stack)
        expect_case(c);
}

// Branches at 1000h: the displacement counts from 1002h, after the branch.
const Case branches[] = {
    {"JR 1010H", 0, "12 0E", ok},
    {"JR 1000H", 0, "13 02", ok},  // to itself
    {"JR 1002H", 0, "12 00", ok},  // a displacement of 0 is forward
    {"JR 1001H", 0, "13 01", ok},
    {"JR 1101H", 0, "12 FF", ok},  // +255
    {"JR 0F03H", 0, "13 FF", ok},  // -255
    {"JR 1102H", 0, "", too_far},  // +256
    {"JR 0F02H", 0, "", too_far},  // -256
    {"JRZ 1002H", 0, "18 00", ok},
    {"JRZ 1001H", 0, "19 01", ok},
    {"JRNZ 1003H", 0, "1A 01", ok},
    {"JRNZ 0F03H", 0, "1B FF", ok},
    {"JRC 1101H", 0, "1C FF", ok},
    {"JRC 0F03H", 0, "1D FF", ok},
    {"JRNC 1101H", 0, "1E FF", ok},
    {"JRNC 1000H", 0, "1F 02", ok},
    {"JRNC 1102H", 0, "", too_far},
    {"JRC 0F02H", 0, "", too_far},
    {"JR 0", 0, "", too_far},
    {"JR 1001010H", 0, "12 0E", ok},  // the target is the low 24 bits of the value
    {"JR *", 0, "13 02", ok},
    {"JR *+2", 0, "12 00", ok},
    {"JR (10H)", 0, "", undefined},
    {"JR A", 0, "", undefined},
    {"JR [X]", 0, "", undefined},
    {"JRZ (10H)", 1, "", undefined},
    {"JR", 0, "", ErrorCode::missing_operand},
    {"JR 1010H,1", 0, "", separator},
    {"JR NOWHERE", 0, "", ErrorCode::label_not_found},
};

TEST_F(OneOperand, RelativeBranchesInTheCodePass)
{
    // The table holds only for loc 1000h. The opcode carries the direction and the second byte the
    // plain distance: 1010h - 1002h is 0E under 12, and 1002h - 0F03h is FF under 13.
    for (const Case& c : branches)
        expect_case(c, 0x1000);
}

// Before the code pass a branch takes its two bytes unchecked, even to a
// label not yet defined or far away.
TEST_F(OneOperand, RelativeBranchesBeforeTheCodePass)
{
    // The first three are rejected as too far in the code pass; the last is in range and serves as
    // the ordinary case.
    const char* statements[] = {"JR 1102H", "JRC 0F02H", "JRNC 1102H", "JRZ 12345H", "JR NOWHERE", "JR 1010H"};
    for (Pass p : {Pass::labels, Pass::equ}) {
        for (const char* s : statements) {
            SCOPED_TRACE(std::string(s) + " in pass " + std::to_string(static_cast<int>(p)));
            Outcome out = assemble(s, 0, 0x1000, p);
            EXPECT_EQ(static_cast<int>(out.error), 0);
            // Labels after a branch get their addresses from this length, so it must match the two
            // bytes the code pass emits, or they would shift between passes.
            EXPECT_EQ(out.length, 2);
        }
    }
}

}  // namespace

namespace {

using namespace encode_test;

// Numbers past either end of the groups have no form for any operand.
TEST_F(OneOperand, GroupsOfNoFormAreUndefined)
{
    for (uint8_t group : {0, 19, 31, 32, 255}) {
        // Without the cast a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(group));
        // Dispatch is bypassed, so the operand text and col are set by hand. A is an operand that
        // INC and JP accept, so the refusal must come from the group number.
        std::snprintf(line, sizeof line, " A%c", end_marker);
        col = 1;
        ErrorCode error = ok;
        // The returned code is kept through the reference capture, since capture itself reports
        // only line_err.
        Outcome out = capture([&] { error = encode_one_operand(static_cast<OneOperandGroup>(group), 0); });
        EXPECT_EQ(error, undefined);
        EXPECT_EQ(out.bytes, "");
    }
}

}  // namespace
