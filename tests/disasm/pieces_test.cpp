// Large images, which the disassembler works on in pieces of 64 KiB side by
// side: the source must read as if the image were decoded from its start,
// where an instruction, a run of data, a label or a new run of the image
// crosses from one piece into the next; and it must be the same for every
// number of threads. Each case runs on one thread, on fewer threads than
// pieces and on more.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "disasm/disassembler.h"

namespace {

const Disassembler& disassembler()
{
    static const Disassembler d;
    return d;
}

constexpr unsigned thread_counts[] = {1, 2, 3, 8};

std::string disassemble(const std::vector<uint8_t>& bytes, const std::vector<ImageRun>& runs, unsigned threads,
                        DisassemblyOptions options = {})
{
    options.threads = threads;
    std::string out;
    disassembler().disassemble(bytes.data(), runs, -1, options, out);
    return out;
}

std::string repeated(const std::string& line, size_t times)
{
    std::string s;
    s.reserve(line.size() * times);
    for (size_t i = 0; i < times; ++i)
        s += line;
    return s;
}

constexpr size_t piece = 65536;

// "" when the texts are the same, else where they part, with a little of each.
std::string difference(const std::string& got, const std::string& expected)
{
    if (got == expected)
        return "";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    size_t from = at > 40 ? at - 40 : 0;
    return "from character " + std::to_string(at) + ": got \"" + got.substr(from, 100) + "\", expected \"" + expected.substr(from, 100) + "\"";
}

// MV A,n is 08 n; after one NOP every instruction starts at an odd index,
// so each piece boundary falls inside one, and decoding a piece from its
// first byte goes wrong all the way through: with n = 12h as a JR (12 08)
// at every other byte, with n = 0Ch as an MV X (0C 08 0C 08) at every
// fourth, which leaves fewer lines than the piece truly has.
TEST(DecodePieces, InstructionsAcrossPieces)
{
    struct Case {
        uint8_t n;
        const char* line;
    };
    for (const Case& c : {Case{0x12, "\tMV\tA,12H\n"}, Case{0x0C, "\tMV\tA,0CH\n"}}) {
        std::vector<uint8_t> bytes{0x00};
        for (int i = 0; i < 100000; ++i) {
            bytes.push_back(0x08);
            bytes.push_back(c.n);
        }
        for (unsigned threads : thread_counts)
            EXPECT_EQ(difference(disassemble(bytes, {{0, bytes.size()}}, threads), "\tORG\t000000H\n\tPRE_ON\n\tNOP\n" + repeated(c.line, 100000) + "\tEND\n"), "")
                << c.line << " on " << threads << " threads";
    }
}

// A run of 20 bytes of data (BFh is no instruction) that starts two bytes
// before a piece boundary is written in lines of 8 from its start.
TEST(DecodePieces, DataAcrossPieces)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < (piece - 2) / 2; ++i) {
        bytes.push_back(0x08);
        bytes.push_back(0x12);
    }
    bytes.insert(bytes.end(), 20, 0xBF);
    bytes.push_back(0x00);
    const std::string eight = "\tDB\t0BFH,0BFH,0BFH,0BFH,0BFH,0BFH,0BFH,0BFH\n";
    for (unsigned threads : thread_counts)
        EXPECT_EQ(difference(disassemble(bytes, {{0, bytes.size()}}, threads),
                             "\tORG\t000000H\n\tPRE_ON\n" + repeated("\tMV\tA,12H\n", (piece - 2) / 2) + eight + eight + "\tDB\t0BFH,0BFH,0BFH,0BFH\n\tNOP\n\tEND\n"),
                  "")
            << threads << " threads";
}

// A relative branch that straddles a piece boundary, to the next piece,
// and one from there back: both targets get their labels.
TEST(DecodePieces, LabelsAcrossPieces)
{
    // NOPs up to 0FFFEh; 0FFFFh: JR to 10003h; 10004h: JR back to 0FFFEh.
    std::vector<uint8_t> bytes(piece - 1, 0x00);
    bytes.insert(bytes.end(), {0x12, 0x02, 0x00, 0x00, 0x00, 0x13, 0x08});
    std::string expected = "\tORG\t000000H\n\tPRE_ON\n" + repeated("\tNOP\n", piece - 2) + "L_00FFFE:\n\tNOP\n";
    expected += "\tJR\tL_010003\n\tNOP\n\tNOP\nL_010003:\n\tNOP\n\tJR\tL_00FFFE\n\tEND\n";
    for (unsigned threads : thread_counts)
        EXPECT_EQ(difference(disassemble(bytes, {{0, bytes.size()}}, threads), expected), "") << threads << " threads";
}

// A second run of the image that starts inside the second piece gets its
// ORG there.
TEST(DecodePieces, RunsAcrossPieces)
{
    std::vector<uint8_t> bytes(70000 + 100, 0x00);
    for (unsigned threads : thread_counts)
        EXPECT_EQ(difference(disassemble(bytes, {{0, 70000}, {0x100000, 100}}, threads),
                             "\tORG\t000000H\n\tPRE_ON\n" + repeated("\tNOP\n", 70000) + "\tORG\t100000H\n" + repeated("\tNOP\n", 100) + "\tEND\n"),
                  "")
            << threads << " threads";
}

// Random bytes over six pieces in three runs, the first ending at a piece
// boundary, the second inside a piece, with each option that changes the
// decoding or the text: every thread count writes the source that one
// thread writes.
TEST(DecodePieces, EveryThreadCountWritesTheSameSource)
{
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(5 * piece + 12345);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    const std::vector<ImageRun> runs = {{0x10000, 2 * piece}, {0x40000, 2 * piece + 100}, {0xF00000, bytes.size() - 4 * piece - 100}};
    struct Case {
        const char* what;
        DisassemblyOptions options;
    };
    std::vector<Case> cases(5);
    cases[0].what = "no option";
    cases[1].what = "--listing";
    cases[1].options.listing = true;
    cases[2].what = "--entry";
    cases[2].options.entries = {0x10000, 0x10000 + piece - 1, 0x40000 + piece + 3, 0xF00000};
    cases[3].what = "--data";
    cases[3].options.data = {{0x10000 + piece - 10, 0x10000 + piece + 10}, {0x40000 + 2 * piece - 4, 0xF00010}};
    cases[4].what = "--symbols";
    cases[4].options.names = {{"START", 0x10000}, {"MIDDLE", 0x40000 + piece + 1}, {"FAR", 0x123456}};
    for (const Case& c : cases) {
        const std::string one = disassemble(bytes, runs, 1, c.options);
        ASSERT_NE(one.find("\tORG\t0F00000H\n"), std::string::npos) << c.what;
        for (unsigned threads : {2u, 3u, 8u, 16u, 0u})
            EXPECT_EQ(difference(disassemble(bytes, runs, threads, c.options), one), "") << c.what << " on " << threads << " threads";
    }
}

}  // namespace
