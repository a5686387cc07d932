// Large images, which the disassembler works on in pieces of 64 KiB side by
// side: the source must read as if the image were decoded from its start,
// where an instruction, a run of data, a label or a new run of the image
// crosses from one piece into the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/disassembler.h"

namespace {

const Disassembler& disassembler()
{
    static const Disassembler d;
    return d;
}

std::string disassemble(const std::vector<uint8_t>& bytes, const std::vector<ImageRun>& runs)
{
    std::string out;
    disassembler().disassemble(bytes.data(), runs, -1, DisassemblyOptions{}, out);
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
        EXPECT_EQ(difference(disassemble(bytes, {{0, bytes.size()}}), "\tORG\t000000H\n\tPRE_ON\n\tNOP\n" + repeated(c.line, 100000) + "\tEND\n"), "")
            << c.line;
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
    EXPECT_EQ(difference(disassemble(bytes, {{0, bytes.size()}}),
                         "\tORG\t000000H\n\tPRE_ON\n" + repeated("\tMV\tA,12H\n", (piece - 2) / 2) + eight + eight + "\tDB\t0BFH,0BFH,0BFH,0BFH\n\tNOP\n\tEND\n"),
              "");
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
    EXPECT_EQ(difference(disassemble(bytes, {{0, bytes.size()}}), expected), "");
}

// A second run of the image that starts inside the second piece gets its
// ORG there.
TEST(DecodePieces, RunsAcrossPieces)
{
    std::vector<uint8_t> bytes(70000 + 100, 0x00);
    EXPECT_EQ(difference(disassemble(bytes, {{0, 70000}, {0x100000, 100}}),
                         "\tORG\t000000H\n\tPRE_ON\n" + repeated("\tNOP\n", 70000) + "\tORG\t100000H\n" + repeated("\tNOP\n", 100) + "\tEND\n"),
              "");
}

}  // namespace
