// The lines of --trace: address, bytes, the instruction as mirkdis
// writes it with the names of the symbol file, and what changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sim/session.h"
#include "sim/trace.h"
#include "temp_folder.h"

namespace {

const PatternTable& patterns()
{
    static const PatternTable table;
    return table;
}

// Runs the bytes at 01000h with the settings of options, the trace
// written to a file; the text of the trace.
std::string traced(const char* bytes, const char* options, const std::vector<KnownName>& names, const char* prefix = "")
{
    auto m = std::make_unique<Machine>();
    std::istringstream hex(bytes);
    uint32_t at = 0x1000;
    for (std::string b; hex >> b; ++at)
        m->put_ext(at, static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    m->pc = 0x1000;
    Settings s;
    std::vector<std::string> args;
    std::istringstream words(options);
    for (std::string w; words >> w;)
        args.push_back(w);
    for (size_t k = 0; k < args.size();)
        EXPECT_EQ(read_run_option(args, k, {}, s), "");
    std::filesystem::path folder = make_temp_folder("mirksim-trace-");
    std::filesystem::path file = folder / "trace.txt";
    FILE* out = std::fopen(file.string().c_str(), "wb");
    EXPECT_NE(out, nullptr);
    Trace trace(patterns(), names, out, prefix);
    trace.note("start");
    run_settings(*m, patterns(), s, &trace);
    EXPECT_TRUE(trace.good());
    std::fclose(out);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::filesystem::remove_all(folder);
    return text.str();
}

TEST(SimTrace, LinesOfInstructionsAndTheirChanges)
{
    // Each change once: a register that got the value it had, and a byte
    // written with the byte it held, are no change; a port of the display
    // is written whatever it held (the return address 01016h pushed by
    // CALLF changes two of its three bytes). A stub returns on a line of
    // its own.
    const char* program =
        "0C 00 90 0B  08 AA  B0 24  A8 00 90 0B  A8 02 A0 00  A0 10  05 00 20 00  12 01  00  DE";
    std::string expected =
        "start\n"
        "01000  0C 00 90 0B     MV    X,0B9000H         X=B9000\n"
        "01004  08 AA           MV    A,0AAH            A=AA\n"
        "01006  B0 24           MV    [X++],A           X=B9001 [B9000]=AA\n"
        "01008  A8 00 90 0B     MV    [BUF],A\n"
        "0100C  A8 02 A0 00     MV    [00A002H],A       [0A002]=AA\n"
        "01010  A0 10           MV    (BP+10H),A        (10)=AA\n"
        "01012  05 00 20 00     CALLF STUB              S=BFEFD [BFEFD]=1610\n"
        "02000                  (stub) RETF             S=BFF00\n"
        "01016  12 01           JR    DONE\n"
        "01019  DE              HALT                    (F8)=18 (FF)=04\n";
    EXPECT_EQ(traced(program, "--reg S=0BFF00H --stub 2000H",
                     {{"STUB", 0x2000}, {"BUF", 0xB9000}, {"DONE", 0x1019}}),
              expected);
}

TEST(SimTrace, NumbersWithoutNamesPrebytesAndRuns)
{
    // Targets without a name as mirkdis writes them; a prebyte that mirk
    // writes only as PRE; changed bytes from an address up as one run.
    const char* program = "02 08 10  00 00 00 00 00  21 80 10  C2 20 30  CC 20 00  DE";
    std::string expected =
        "# start\n"
        "# 01000  02 08 10        JP    1008H\n"
        "# 01008  21 80 10        PRE 21H: MV    A,(10H)  A=34\n"
        "# 0100B  C2 20 30        EXP   (BP+20H),(BP+30H) (20)=BBCCDD (30)=112233\n"
        "# 0100E  CC 20 00        MV    (BP+20H),00H      (20)=00\n"
        "# 01011  DE              HALT                    (F8)=18 (FF)=04\n";
    EXPECT_EQ(traced(program, "--iram 10H=34 --iram 20H=112233 --iram 30H=BBCCDD", {}, "# "), expected);
}

}  // namespace
