// The instructions executed, group by group: each case is the bytes of
// one instruction (or a few) at 01000h, the state before it as mirksim
// options, and the state after it as expectations, worked out by hand
// from the CPU's behaviour. Unless a case says --steps, one instruction
// runs.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/session.h"

namespace {

struct Case {
    const char* name;
    const char* bytes;    // hexadecimal, blanks between bytes
    const char* options;  // before: --reg/--iram/--mem/--entry; after: --expect...
};

const PatternTable& patterns()
{
    static const PatternTable table;
    return table;
}

// Runs a case; the failed expectations, or why the run stopped.
std::vector<std::string> run_case(const Case& c, Stop expected_stop = Stop::none, Machine* keep = nullptr)
{
    std::vector<std::string> args;
    std::istringstream words(c.options);
    for (std::string w; words >> w;)
        args.push_back(w);
    Settings s;
    Symbols none;
    for (size_t k = 0; k < args.size();) {
        std::string why = read_run_option(args, k, none, s);
        if (!why.empty())
            return {"bad option: " + why};
    }
    if (s.steps == 0)
        s.steps = 1;
    auto m = std::make_unique<Machine>();
    uint32_t at = s.entry.value_or(0x1000);
    std::istringstream hex(c.bytes);
    for (std::string b; hex >> b; ++at)
        m->put_ext(at, static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    m->pc = 0x1000;
    Outcome out = run_settings(*m, patterns(), s);
    std::vector<std::string> faults = out.failed;
    Stop want = expected_stop == Stop::none ? Stop::steps : expected_stop;
    if (out.stop != want)
        faults.push_back(std::string("stopped by ") + stop_name(out.stop) + " " + out.message);
    if (keep != nullptr)
        *keep = *m;
    return faults;
}

void run_table(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::vector<std::string> faults = run_case(c);
        for (const std::string& f : faults)
            ADD_FAILURE() << c.name << " (" << c.bytes << "): " << f;
    }
}

TEST(SimArithmetic, CarryBorrowAndZeroOverEachWidth)
{
    run_table({
        {"ADD A,1 carries out of 8 bits", "40 01", "--reg A=0FFH --expect A=0 --expect C=1 --expect Z=1 --expect PC=1002H"},
        {"ADC A,FF with C adds 100h", "50 FF", "--reg A=1 --reg C=1 --expect A=1 --expect C=1 --expect Z=0"},
        {"SUB A,2 borrows", "48 02", "--reg A=1 --expect A=0FFH --expect C=1 --expect Z=0"},
        {"SBC A,FF with C borrows 100h", "58 FF", "--reg A=0 --reg C=1 --expect A=0 --expect C=1 --expect Z=1"},
        {"ADD (m),n", "41 10 05", "--iram 10H=FE --expect-iram 10H=03 --expect C=1 --expect Z=0"},
        {"ADD BA,I carries out of 16 bits", "44 23", "--reg BA=0FFFFH --reg I=1 --expect BA=0 --expect C=1 --expect Z=1"},
        {"ADD X,Y carries out of 20 bits", "45 45", "--reg X=0FFFFFH --reg Y=1 --expect X=0 --expect C=1 --expect Z=1"},
        {"ADD A,BA cuts BA to 8 bits", "46 02", "--reg B=1 --reg A=10H --expect A=20H --expect C=0"},
        {"SUB BA,I borrows over 16 bits", "4C 23", "--reg BA=0 --reg I=1 --expect BA=0FFFFH --expect C=1 --expect Z=0"},
        {"ADD IL,A clears IH", "46 10", "--reg IL=0FFH --reg IH=12H --reg A=1 --expect IL=0 --expect IH=0 --expect C=1 --expect Z=1"},
        {"PMDF (m),n adds without flags", "47 10 05", "--iram 10H=FE --reg C=0 --reg Z=1 --expect-iram 10H=03 --expect C=0 --expect Z=1"},
    });
}

TEST(SimArithmetic, LogicKeepsCarry)
{
    run_table({
        {"AND A,n", "70 0F", "--reg A=0F0H --reg C=1 --expect A=0 --expect Z=1 --expect C=1"},
        {"OR (m),n", "79 10 01", "--iram 10H=80 --expect-iram 10H=81 --expect Z=0"},
        {"XOR A,(n)", "6F 10", "--reg A=0FFH --iram 10H=FF --expect A=0 --expect Z=1"},
        {"TEST A,n stores nothing", "64 01", "--reg A=2 --expect A=2 --expect Z=1"},
        {"AND [lmn],n", "72 00 80 0B 0F", "--mem 0B8000H=3C --expect-mem 0B8000H=0C --expect Z=0 --expect PC=1005H"},
    });
}

TEST(SimArithmetic, Compares)
{
    run_table({
        {"CMP A,n below", "60 05", "--reg A=3 --expect A=3 --expect C=1 --expect Z=0"},
        {"CMP A,n equal", "60 05", "--reg A=5 --expect C=0 --expect Z=1"},
        {"CMPW (m),(n)", "C6 10 20", "--iram 10H=0001 --iram 20H=FF00 --expect C=0 --expect Z=0"},
        {"CMPW (m),BA: memory on the left", "D6 02 10", "--iram 10H=3412 --reg BA=1234H --expect C=0 --expect Z=1"},
        {"CMPP over 24 bits", "C7 10 20", "--iram 10H=000001 --iram 20H=010001 --expect C=1 --expect Z=0"},
    });
}

TEST(SimArithmetic, IncDecRotatesSwap)
{
    run_table({
        {"INC A keeps C", "6C 00", "--reg A=0FFH --reg C=1 --expect A=0 --expect Z=1 --expect C=1"},
        {"DEC X wraps in 20 bits", "7C 04", "--reg X=0 --expect X=0FFFFFH --expect Z=0"},
        {"INC (n)", "6D 10", "--iram 10H=7F --expect-iram 10H=80"},
        {"DEC I to zero", "7C 03", "--reg I=1 --expect I=0 --expect Z=1"},
        {"INC IL clears IH", "6C 01", "--reg IL=0 --reg IH=5 --expect IL=1 --expect IH=0"},
        {"ROR A", "E4", "--reg A=1 --reg C=0 --expect A=80H --expect C=1 --expect Z=0"},
        {"ROL A", "E6", "--reg A=80H --expect A=1 --expect C=1"},
        {"SHR A through carry", "F4", "--reg A=1 --reg C=0 --expect A=0 --expect C=1 --expect Z=1"},
        {"SHL A takes C in", "F6", "--reg A=80H --reg C=1 --expect A=1 --expect C=1 --expect Z=0"},
        {"SHR (n) takes C in", "F5 10", "--iram 10H=02 --reg C=1 --expect-iram 10H=81 --expect C=0"},
        {"SWAP A keeps C", "EE", "--reg A=12H --reg C=1 --expect A=21H --expect C=1 --expect Z=0"},
    });
}

TEST(SimBlocks, DigitShiftsMoveOneDigit)
{
    run_table({
        {"DSLL (11) multiplies 1234 by 10", "EC 11", "--reg I=2 --iram 10H=1234 --expect-iram 10H=2340 --expect I=0 --expect Z=0"},
        {"DSRL (10) divides 1234 by 10", "FC 10", "--reg I=2 --iram 10H=1234 --expect-iram 10H=0123 --expect I=0"},
        {"DSLL with I = 0 changes nothing", "EC 11", "--reg I=0 --iram 10H=1234 --reg C=1 --expect-iram 10H=1234 --expect Z=1 --expect C=1"},
    });
}

TEST(SimBlocks, MultiByteBinaryAndBcd)
{
    run_table({
        {"ADCL (m),(n) with carry in", "54 10 20",
         "--reg I=2 --reg C=1 --iram 10H=FF00 --iram 20H=0000 --expect-iram 10H=0001 --expect C=0 --expect Z=0 --expect I=0"},
        {"ADCL (n),A adds A to every byte", "55 10", "--reg I=2 --reg A=1 --reg C=0 --iram 10H=FFFF --expect-iram 10H=0001 --expect C=1"},
        {"SBCL (m),(n) borrows through", "5C 10 20", "--reg I=2 --reg C=0 --iram 10H=0000 --iram 20H=0100 --expect-iram 10H=FFFF --expect C=1 --expect Z=0"},
        {"ADCL: Z over all bytes", "54 10 20", "--reg I=2 --reg C=0 --iram 10H=0001 --iram 20H=00FF --expect-iram 10H=0000 --expect Z=1 --expect C=1"},
        {"ADCL wraps at FF", "54 FF 20", "--reg I=2 --reg C=0 --iram 0FFH=01 --iram 0=02 --iram 20H=0101 --expect-iram 0FFH=02 --expect-iram 0=03"},
        {"DADL 0099 + 0001 ignores C", "C4 11 21", "--reg I=2 --reg C=1 --iram 10H=0099 --iram 20H=0001 --expect-iram 10H=0100 --expect C=0 --expect Z=0"},
        {"DSBL 0100 - 0001", "D4 11 21", "--reg I=2 --reg C=0 --iram 10H=0100 --iram 20H=0001 --expect-iram 10H=0099 --expect C=0"},
        {"DSBL takes C as borrow", "D4 10 20", "--reg I=1 --reg C=1 --iram 10H=10 --iram 20H=01 --expect-iram 10H=08 --expect C=0"},
        {"DADL (n),A adds A once", "C5 11", "--reg I=2 --reg A=1 --iram 10H=9999 --expect-iram 10H=0000 --expect C=1 --expect Z=1"},
        {"DADL with I = 0", "C4 11 21", "--reg I=0 --reg C=1 --expect C=0 --expect Z=1"},
        {"DSBL with I = 0", "D4 11 21", "--reg I=0 --reg C=1 --expect C=1 --expect Z=1"},
    });
}

TEST(SimMoves, RegistersMemoryAndPointers)
{
    run_table({
        {"MV A,[X++]", "90 24", "--reg X=0B8000H --mem 0B8000H=5A --expect A=5AH --expect X=0B8001H"},
        {"MV A,[--X]", "90 34", "--reg X=0B8001H --mem 0B8000H=5A --expect A=5AH --expect X=0B8000H"},
        {"MV BA,[X+2]", "92 84 02", "--reg X=0B8000H --mem 0B8002H=3412 --expect BA=1234H --expect X=0B8000H --expect PC=1003H"},
        {"MV X,[Y-3] keeps 20 bits", "94 C5 03", "--reg Y=0B8003H --mem 0B8000H=5634F2 --expect X=23456H"},
        {"MV [X++],X stores the old X", "B4 24", "--reg X=0B8000H --expect-mem 0B8000H=00800B --expect X=0B8003H"},
        {"MV [lmn],BA", "AA 00 80 0B", "--reg BA=1234H --expect-mem 0B8000H=3412"},
        {"MV IL,n clears IH", "09 05", "--reg IH=12H --expect IL=5 --expect IH=0"},
        {"MV BA,X takes 16 bits", "FD 24", "--reg X=12345H --expect BA=2345H"},
        {"MV X,BA zero-extends", "FD 42", "--reg BA=0ABCDH --reg X=0FFFFFH --expect X=0ABCDH"},
        {"EX BA,X", "ED 24", "--reg BA=1111H --reg X=23456H --expect BA=3456H --expect X=1111H"},
        {"MV (m),(n)", "C8 10 20", "--iram 20H=77 --expect-iram 10H=77"},
        {"MVW (m),mn", "CD 10 34 12", "--expect-iram 10H=3412"},
        {"MVP (m),lmn", "DC 10 56 34 12", "--expect-iram 10H=563412"},
        {"MVW wraps in internal RAM", "C9 FF 20", "--iram 20H=AABB --expect-iram 0FFH=AA --expect-iram 0=BB"},
        {"MV A,[(n)]", "98 00 10", "--iram 10H=00800B --mem 0B8000H=99 --expect A=99H"},
        {"MV A,[(n)+2]", "98 80 10 02", "--iram 10H=00800B --mem 0B8002H=98 --expect A=98H --expect PC=1004H"},
        {"EX (m),(n)", "C0 10 20", "--iram 10H=01 --iram 20H=02 --expect-iram 10H=02 --expect-iram 20H=01"},
        {"EXL swaps a block", "C3 10 20", "--reg I=2 --iram 10H=0102 --iram 20H=0304 --expect-iram 10H=0304 --expect-iram 20H=0102 --expect I=0"},
    });
}

TEST(SimMoves, PrebytesChooseTheInternalModes)
{
    run_table({
        {"no prebyte: (BP+n)", "80 10", "--iram 0ECH=F8 --iram 8=33 --expect A=33H"},
        {"30: (n)", "30 80 10", "--iram 0ECH=F8 --iram 10H=44 --expect A=44H --expect PC=1003H"},
        {"34: (PX+n)", "34 80 02", "--iram 0EDH=10 --iram 12H=55 --expect A=55H"},
        {"24: (BP+PX), its byte ignored", "24 80 99", "--iram 0ECH=10 --iram 0EDH=05 --iram 15H=66 --expect A=66H"},
        {"23: (BP+n),(PY+n)", "23 C8 01 02", "--iram 0ECH=10 --iram 0EEH=20 --iram 22H=77 --expect-iram 11H=77"},
        {"32 on EX: both (n)", "32 C0 10 20", "--iram 0ECH=F0 --iram 10H=01 --iram 20H=02 --expect-iram 10H=02 --expect-iram 20H=01"},
        {"30 on an instruction without internal operand", "30 00", "--expect PC=1002H"},
        {"30 on JP (n)", "30 10 10", "--iram 0ECH=F0 --iram 10H=563402 --expect PC=23456H"},
    });
}

TEST(SimBlocks, BlockMoves)
{
    run_table({
        {"MVL overlapping copies byte by byte", "CB 51 50", "--reg I=3 --iram 50H=11223344 --expect-iram 50H=11111111 --expect I=0"},
        {"MVLD goes down", "CF 53 52", "--reg I=3 --iram 50H=11223344 --expect-iram 50H=11112233"},
        {"MVL (n),[X++]", "E3 24 10", "--reg I=2 --reg X=0B8000H --mem 0B8000H=AABB --expect-iram 10H=AABB --expect X=0B8002H"},
        {"MVL [--X],(n)", "EB 34 10", "--reg I=2 --reg X=0B8002H --iram 10H=AABB --expect-mem 0B8000H=BBAA --expect X=0B8000H"},
        {"MVL (n),[--X] fills (n) upward", "E3 34 10", "--reg I=2 --reg X=0B8002H --mem 0B8000H=1122 --expect-iram 10H=2211 --expect X=0B8000H"},
        {"MVL (n),[--X] with I = 0 moves X once", "E3 34 10", "--reg I=0 --reg X=0B8002H --expect X=0B8001H"},
        {"MVL (m),[X+1] loops I bytes", "56 84 10 01", "--reg I=2 --reg X=0B8000H --mem 0B8001H=0102 --expect-iram 10H=0102 --expect X=0B8000H"},
        {"MVL [lmn],(n)", "DB 00 80 0B 10", "--reg I=2 --iram 10H=CCDD --expect-mem 0B8000H=CCDD"},
        {"MVL with I = 0 copies nothing", "CB 51 50", "--reg I=0 --iram 50H=1122 --expect-iram 50H=1122"},
    });
}

TEST(SimStacks, UserAndSystemStack)
{
    run_table({
        {"PUSHU A", "28", "--reg U=0B8010H --reg A=12H --expect U=0B800FH --expect-mem 0B800FH=12"},
        {"PUSHU X", "2C", "--reg U=0B8010H --reg X=12345H --expect U=0B800DH --expect-mem 0B800DH=452301"},
        {"POPU IL clears IH", "39", "--reg U=0B800FH --mem 0B800FH=34 --reg IH=55H --expect IL=34H --expect IH=0 --expect U=0B8010H"},
        {"PUSHU F", "2E", "--reg U=0B8010H --reg C=1 --reg Z=1 --expect-mem 0B800FH=03"},
        {"POPU F then PUSHU F keeps C and Z only", "3E 2E", "--steps 2 --reg U=0B8010H --mem 0B8010H=FE --expect C=0 --expect Z=1 --expect-mem 0B8010H=02 --expect U=0B8010H"},
        {"PUSHU IMR clears IRM", "2F", "--reg U=0B8010H --iram 0FBH=FF --expect-mem 0B800FH=FF --expect-iram 0FBH=7F"},
        {"PUSHS IMR is a move and keeps IRM", "30 E8 37 FB", "--reg S=0B8010H --iram 0FBH=FF --expect S=0B800FH --expect-mem 0B800FH=FF --expect-iram 0FBH=FF"},
        {"PUSHS X", "B4 37", "--reg S=0B8010H --reg X=12345H --expect S=0B800DH --expect-mem 0B800DH=452301"},
        {"POPS F", "5F", "--reg S=0B8010H --mem 0B8010H=01 --expect C=1 --expect Z=0 --expect S=0B8011H"},
    });
}

TEST(SimFlow, JumpsCallsAndReturns)
{
    run_table({
        {"JR ahead", "12 05", "--expect PC=1007H"},
        {"JR back", "13 04", "--expect PC=0FFEH"},
        {"JRZ not taken", "18 05", "--reg Z=0 --expect PC=1002H"},
        {"JRNC taken", "1E 03", "--reg C=0 --expect PC=1005H"},
        {"JP mn stays in the page", "02 34 12", "--entry 31000H --expect PC=31234H"},
        {"JPF lmn", "03 56 34 0F", "--expect PC=0F3456H"},
        {"JP X", "11 04", "--reg X=45678H --expect PC=45678H"},
        {"JP (n) takes 20 bits", "10 10", "--iram 10H=5634F2 --expect PC=23456H"},
        {"JPNZ taken", "15 00 20", "--reg Z=0 --expect PC=2000H"},
        {"CALL pushes 2 bytes", "04 34 12", "--entry 21000H --reg S=0B8010H --expect S=0B800EH --expect-mem 0B800EH=0310 --expect PC=21234H"},
        {"CALLF pushes 3 bytes", "05 56 34 02", "--reg S=0B8010H --expect S=0B800DH --expect-mem 0B800DH=041000 --expect PC=23456H"},
        {"RET takes the page of the RET", "06", "--entry 21000H --reg S=0B800EH --mem 0B800EH=3412 --expect PC=21234H --expect S=0B8010H"},
        {"RETF", "07", "--reg S=0B800DH --mem 0B800DH=563402 --expect PC=23456H --expect S=0B8010H"},
        {"IR pushes PC, F and IMR", "FE",
         "--reg S=0B8010H --reg C=1 --reg Z=0 --iram 0FBH=80 --mem 0FFFFAH=002000 --expect S=0B800BH --expect-mem 0B800BH=8001011000 "
         "--expect-iram 0FBH=00 --expect PC=2000H"},
        {"RETI pops IMR, F and PC", "01", "--reg S=0B800BH --mem 0B800BH=8002341200 --expect-iram 0FBH=80 --expect C=0 --expect Z=1 --expect PC=1234H --expect S=0B8010H"},
        {"SC", "97", "--reg C=0 --expect C=1"},
        {"RC", "9F", "--reg C=1 --expect C=0"},
        {"WAIT empties I", "EF", "--reg I=5 --expect I=0"},
        {"RESET", "FF",
         "--iram 0F7H=FF --iram 0F8H=00 --iram 0FCH=FFFF --iram 0FEH=FFFF --mem 0FFFFDH=003000 --expect PC=3000H "
         "--expect-iram 0F7H=0018 --expect-iram 0FCH=0000 --expect-iram 0FEH=7FFB"},
    });
}

// HALT and OFF end the run; the cells they change.
TEST(SimStops, HaltOffAndTheirCells)
{
    EXPECT_TRUE(run_case({"HALT", "DE", "--steps 5 --iram 0F8H=FF --iram 0FFH=00 --expect-iram 0F8H=D8 --expect-iram 0FFH=04 --expect PC=1001H"}, Stop::halt).empty());
    EXPECT_TRUE(run_case({"OFF", "DF", "--steps 5 --expect PC=1001H --expect-iram 0FFH=04"}, Stop::off).empty());
}

TEST(SimStops, UndefinedAndUnloaded)
{
    Machine m;
    std::vector<std::string> f = run_case({"20 is no instruction", "20", ""}, Stop::undefined);
    EXPECT_TRUE(f.empty());
    EXPECT_TRUE(run_case({"two prebytes", "30 30 80 10", ""}, Stop::undefined).empty());
    EXPECT_TRUE(run_case({"pointer A", "90 00", ""}, Stop::undefined).empty());
    EXPECT_TRUE(run_case({"a jump into nothing", "02 00 50", "--steps 3"}, Stop::unloaded).empty());
    EXPECT_TRUE(run_case({"an instruction cut short", "02 00", ""}, Stop::unloaded).empty());
}

TEST(SimStops, UntilStepsCallAndStub)
{
    // 1000: INC A; INC A; HALT
    EXPECT_TRUE(run_case({"until", "6C 00 6C 00 DE", "--steps 10 --until 1002H --expect A=1"}, Stop::until).empty());
    EXPECT_TRUE(run_case({"steps", "6C 00 6C 00 DE", "--steps 2 --expect A=2 --expect PC=1004H"}, Stop::steps).empty());
    // 1000: CALL 1010h at 1000; 1010: INC A; RET. --call 1010 ends at the RET with S as before.
    const char* routine = "04 10 10 DE 00 00 00 00 00 00 00 00 00 00 00 00 6C 00 06";
    EXPECT_TRUE(run_case({"call RET", routine, "--steps 10 --reg S=0B8010H --call 1010H --expect A=1 --expect S=0B8010H"}, Stop::returned).empty());
    // 1000: CALLF 1010h, HALT; 1010: RETF as the routine's end.
    EXPECT_TRUE(run_case({"call RETF", "05 10 10 00 DE 00 00 00 00 00 00 00 00 00 00 00 07", "--steps 10 --reg S=0B8010H --call 1010H --expect S=0B8010H"},
                         Stop::returned)
                    .empty());
    // CALL 5000h (nothing there), stubbed: returns to 1003, then HALT.
    EXPECT_TRUE(run_case({"stub", "04 00 50 DE", "--steps 10 --reg S=0B8010H --stub 5000H --expect PC=1004H --expect S=0B8010H"}, Stop::halt).empty());
}

TEST(SimCycles, StatesByTheTable)
{
    Machine m;
    // MV A,5 (2); ADD A,3 (3); JRNZ taken (3); WAIT with I = 4 (1 + 4); HALT (1).
    ASSERT_TRUE(run_case({"states", "08 05 40 03 1A 00 EF DE", "--steps 10 --reg I=4"}, Stop::halt, &m).empty());
    EXPECT_EQ(m.cycles, 2u + 3 + 3 + 5 + 1);
    EXPECT_EQ(m.steps, 5u);
}

}  // namespace
