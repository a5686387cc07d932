// Reading the object layouts back, and refusing those whose length or
// checksum does not match; the names of a symbol file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/layouts.h"
#include "readers/symbols_file.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// ORG 1000H with the three bytes 08 12 06 (MV A,12H; RET).
const std::vector<uint8_t> header = {0xFF, 0x00, 0x06, 0x01, 0x10, 0x03, 0x00, 0x00, 0x00, 0x10, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x0F};
const std::vector<uint8_t> code = {0x08, 0x12, 0x06};

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The file is recognised as being in layout, and read in it, whether
// recognised or named, gives the three bytes of code at 1000h.
void expect_read(const std::vector<uint8_t>& file, ObjectLayout layout)
{
    EXPECT_EQ(recognised_layout(file), layout);
    for (FileLayout given : {recognised_layout(file), FileLayout(layout)}) {
        Image image;
        EXPECT_EQ(read_image(file, given, 0, image), "");
        EXPECT_EQ(image.layout, layout);
        EXPECT_EQ(image.origin, 0x1000);
        EXPECT_EQ(image.bytes, code);
    }
}

// read_image in the layout that the file's contents show.
std::string read_recognised(const std::vector<uint8_t>& file, Image& image)
{
    return read_image(file, recognised_layout(file), 0, image);
}

const std::string hex_line = "0300000010000812060000000000000000000000000000000000000000000000\n";
const std::string qev = "----- QEV FOR E500 [A.OUT]\n---( 1 lines )---\n"
                        "FF00060110030000001000FFFFFF000F"
                        "081206"
                        "00000000000000000000000000"
                        "55\n"
                        "( end of line )\n";

TEST(Layouts, EveryLayoutIsReadAndRecognised)
{
    expect_read(join(header, code), ObjectLayout::header);
    std::vector<uint8_t> binary = join({0x03, 0x00, 0x00, 0x00, 0x10, 0x00}, code);
    expect_read(binary, ObjectLayout::binary);
    std::vector<uint8_t> wob = join(join({0x01, 0x13, 0x00, 0x00, 0x01}, header), code);
    expect_read(wob, ObjectLayout::wob);
    expect_read(bytes_of(hex_line), ObjectLayout::hex);
    expect_read(bytes_of(qev), ObjectLayout::qev);
}

// The standard record formats, with checksums worked out by hand.
TEST(Layouts, IntelHexAndSRecords)
{
    expect_read(bytes_of(":03100000081206CD\n:00000001FF\n"), ObjectLayout::intel_hex);
    expect_read(bytes_of("S0030000FC\nS1061000081206C9\nS9031000EC\n"), ObjectLayout::srecord);
    Image image;
    // An extended linear address record gives the upper 16 bits.
    EXPECT_EQ(read_recognised(bytes_of(":02000004000BEF\n:038000000812065D\n:00000001FF\n"), image), "");
    EXPECT_EQ(image.origin, 0xB8000);
    EXPECT_EQ(image.bytes, code);
    EXPECT_EQ(read_recognised(bytes_of("S2070B80000812064D\n"), image), "");
    EXPECT_EQ(image.origin, 0xB8000);
    EXPECT_EQ(read_recognised(bytes_of(":03100000081206CE\n:00000001FF\n"), image),
              "the checksum of line 1 does not match its bytes");
    EXPECT_EQ(read_recognised(bytes_of(":03100000081206CD\n"), image), "no end record");
    // Records in any order, with gaps: a run for each stretch of addresses.
    EXPECT_EQ(read_recognised(bytes_of(":0110020006E7\n:0110000008E7\n:00000001FF\n"), image), "");
    ASSERT_EQ(image.runs.size(), 2u);
    EXPECT_EQ(image.runs[0].address, 0x1000);
    EXPECT_EQ(image.runs[1].address, 0x1002);
    EXPECT_EQ(image.runs[1].size, 1u);
    EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0x08, 0x06}));
    EXPECT_EQ(image.end, -1);
    EXPECT_EQ(read_recognised(bytes_of(":021000000812D4\n:0110010006E8\n:00000001FF\n"), image),
              "the records overlap at 001001h");
    EXPECT_EQ(read_recognised(bytes_of("S1061000081206C8\n"), image), "the checksum of line 1 does not match its bytes");
}

// The names that --layout takes, as mirkdis's usage gives them.
TEST(Layouts, NamesOfTheLayouts)
{
    struct Name {
        const char* name;
        FileLayout layout;
    };
    const Name names[] = {
        {"raw", raw_bytes},
        {"header", ObjectLayout::header},
        {"B", ObjectLayout::binary},
        {"H", ObjectLayout::hex},
        {"Z", ObjectLayout::qev},
        {"F", ObjectLayout::wob},
        {"I", ObjectLayout::intel_hex},
        {"S", ObjectLayout::srecord},
    };
    for (const Name& n : names) {
        FileLayout named = ObjectLayout::header;
        EXPECT_TRUE(layout_named(n.name, named)) << n.name;
        EXPECT_EQ(named, n.layout) << n.name;
    }
    for (const char* name : {"", "b", "RAW", "Header", "Q", "BH", "Intel HEX"}) {
        FileLayout named = ObjectLayout::wob;
        EXPECT_FALSE(layout_named(name, named)) << name;
        EXPECT_EQ(named, ObjectLayout::wob) << name;
    }
    EXPECT_EQ(layout_names(), "raw, header, B, H, Z, F, I, S");
    EXPECT_EQ(layout_choices("  "), "raw, header, B, H, Z, F,\n  I (Intel HEX) or S (S-records)");
}

// A head that counts more bytes than follow (a forward ORG's gap): the
// bytes that follow from the origin on, the counted end, and a note.
TEST(Layouts, CountedGapsGiveAnEnd)
{
    struct Gap {
        std::vector<uint8_t> file;
        FileLayout layout;
        bool recognised;  // from the contents, as well as when named
        size_t held;      // the bytes taken: those that follow the head
        int32_t length;
    };
    std::vector<uint8_t> header5 = header;
    header5[5] = 0x05;
    std::string hex = hex_line;
    hex.replace(0, 2, "28");  // 40 bytes need two lines; one is there
    std::string two_lines = qev;
    two_lines.replace(two_lines.find("( 1 lines"), 9, "( 2 lines");
    two_lines.replace(two_lines.find("FF000601100300"), 14, "FF000601101400");  // 20 bytes need two lines
    two_lines.replace(two_lines.find("55\n"), 2, "66");
    const Gap cases[] = {
        {join(header5, code), ObjectLayout::header, true, 3, 5},
        {join({0x05, 0x00, 0x00, 0x00, 0x10, 0x00}, code), ObjectLayout::binary, false, 3, 5},
        {join(join({0x01, 0x15, 0x00, 0x00, 0x01}, header5), code), ObjectLayout::wob, true, 3, 5},
        {bytes_of(hex), ObjectLayout::hex, false, 26, 40},
        {bytes_of(two_lines), ObjectLayout::qev, true, 16, 20},
    };
    for (const Gap& g : cases) {
        if (g.recognised) {
            EXPECT_EQ(recognised_layout(g.file), g.layout);
        }
        Image image;
        ASSERT_EQ(read_image(g.file, g.layout, 0, image), "");
        EXPECT_EQ(image.origin, 0x1000);
        ASSERT_EQ(image.bytes.size(), g.held);
        EXPECT_TRUE(std::equal(code.begin(), code.end(), image.bytes.begin()));
        ASSERT_EQ(image.runs.size(), 1u);
        EXPECT_EQ(image.runs[0].size, g.held);
        EXPECT_EQ(image.end, 0x1000 + g.length);
        EXPECT_NE(image.note.find("forward ORG"), std::string::npos);
    }
}

// Records that end at the top of the address space or start at address
// 0 (what mirk writes for a program without ORG) are read; one byte past
// FFFFFFh is refused. Checksums worked out by hand.
TEST(Layouts, RecordsAtTheEndsOfTheAddressSpace)
{
    struct Records {
        const char* file;
        int32_t origin;  // -1 for a file that is refused
    };
    const Records cases[] = {
        {":03000000081206DD\n:00000001FF\n", 0},
        {"S1060000081206D9\n", 0},
        {":0200000400FFFB\n:03FFFD00081206E1\n:00000001FF\n", 0xFFFFFD},
        {":0200000400FFFB\n:03FFFE00081206E0\n:00000001FF\n", -1},
    };
    for (const Records& r : cases) {
        Image image;
        std::vector<uint8_t> file = bytes_of(r.file);
        std::string why = read_image(file, recognised_layout(file), 0, image);
        if (r.origin < 0) {
            EXPECT_EQ(why, "the records reach past address FFFFFFh") << r.file;
            continue;
        }
        EXPECT_EQ(why, "") << r.file;
        EXPECT_EQ(image.origin, r.origin) << r.file;
        EXPECT_EQ(image.bytes, code) << r.file;
        ASSERT_EQ(image.runs.size(), 1u) << r.file;
        EXPECT_EQ(image.runs[0].address, r.origin) << r.file;
    }
}

TEST(Layouts, RawBytesTakeTheGivenOrigin)
{
    Image image;
    EXPECT_EQ(recognised_layout(code), raw_bytes);  // too short for any layout
    EXPECT_EQ(read_image(code, recognised_layout(code), 0x1000, image), "");
    EXPECT_EQ(image.layout, raw_bytes);
    EXPECT_EQ(image.origin, 0x1000);
    EXPECT_EQ(read_image(join(header, code), raw_bytes, 0xB8000, image), "");
    EXPECT_EQ(image.origin, 0xB8000);
    EXPECT_EQ(image.bytes.size(), 19u);
}

TEST(Layouts, LengthsAndSumsThatDoNotMatchAreRefused)
{
    struct Bad {
        std::vector<uint8_t> file;
        FileLayout layout;
        const char* reason;
    };
    std::string bad_sum = qev;
    bad_sum.replace(bad_sum.find("55\n"), 2, "54");
    std::string long_hex = hex_line + std::string(64, '0') + "\n";  // 3 bytes of code need one line
    std::vector<uint8_t> header5 = header;
    header5[5] = 0x05;
    const Bad cases[] = {
        {join(header, {0x08, 0x12, 0x06, 0x00}), ObjectLayout::header, "the length 3 in the head does not match the 4 bytes that follow it"},
        {join(join({0x01, 0x14, 0x00, 0x00, 0x01}, header), code), ObjectLayout::wob,
         "the total 20 in the preamble does not match the 19 bytes that follow it"},
        // The total counts the 19 bytes that follow, the head a length of 5:
        // the two lengths disagree, which no gap explains.
        {join(join({0x01, 0x13, 0x00, 0x00, 0x01}, header5), code), ObjectLayout::wob,
         "the total 19 in the preamble does not match the length 5 in the head"},
        // S4 is no type of S-record; its bytes would be lost unseen.
        {bytes_of("S4061000081206C9\n"), ObjectLayout::srecord, "line 1: unknown record type S4"},
        {bytes_of("S0030000FC\nSX061000081206C9\n"), ObjectLayout::srecord, "line 2: unknown record type SX"},
        {join({0x02, 0x00, 0x00, 0x00, 0x10, 0x00}, code), ObjectLayout::binary, "the length 2 in the head does not match the 3 bytes that follow it"},
        // A gap that would reach past the address space.
        {join({0x01, 0xF0, 0xFF, 0x00, 0x10, 0x00}, code), ObjectLayout::binary,
         "the length 16773121 in the head does not match the 3 bytes that follow it"},
        {bytes_of(bad_sum), ObjectLayout::qev, "the sum at the end of line 3 does not match its bytes"},
        {bytes_of(long_hex), ObjectLayout::hex, "the length 3 in the head needs 1 lines of hexadecimal digits, the file has 2"},
        {code, ObjectLayout::header, "the file does not start with the 16-byte object header"},
    };
    for (const Bad& b : cases) {
        Image image;
        EXPECT_EQ(read_image(b.file, b.layout, 0, image), b.reason);
    }
}

TEST(SymbolsFile, ListingSymbolsAndPlainLines)
{
    std::vector<KnownName> names;
    std::string listing = "001000  08 12\tMV A,12H\n\n - Symbols -\n\n0B8000 : START\n0B8010 : LOOP\n0B8020 : SUB1\n0B8024 : SUB1 ! LOOP\n"
                          "000004 : X\n0B8030 : L_0B8031\n";
    // LOOP is given twice (in two blocks), X is a register and L_0B8031
    // the spelling of a label of mirkdis's own: all left out.
    ASSERT_EQ(read_symbols(bytes_of(listing), names), "");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "START");
    EXPECT_EQ(names[0].address, 0xB8000);
    EXPECT_EQ(names[1].name, "SUB1");

    names.clear();
    ASSERT_EQ(read_symbols(bytes_of("print 0B8100H\ndraw $B8200\nNOP 1234\n"), names), "");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "PRINT");
    EXPECT_EQ(names[1].address, 0xB8200);

    names.clear();
    EXPECT_EQ(read_symbols(bytes_of("START\n"), names), "line 1 is neither \"VVVVVV : NAME\" nor \"NAME ADDR\"");
}

// Of two names of one address, the one that labels a line of the listing
// is kept rather than an EQU's, whichever comes first in the alphabet; a
// file of NAME ADDR lines, which cannot tell, keeps the first in
// alphabetical order.
TEST(SymbolsFile, ALineLabelBeforeAnEqu)
{
    struct Pair {
        std::string text;
        const char* kept;
    };
    const std::string head = "001000                   \t\tORG 1000H\n";
    const std::string symbols = "\n - Symbols -\n\n001000 : BUF\n001000 : START\n";
    const std::string equ = "001000                   \t";
    const Pair cases[] = {
        {head + equ + "BUF:\tEQU 1000H\n001000 08 01             \tSTART:\tMV A,1\n" + symbols, "START"},
        {head + equ + "buf:  equ 1000H ; a buffer\n001000 08 01             \tstart: MV A,1\n" + symbols, "START"},
        {head + equ + "START:\tEQU 1000H\n001000 08 01             \tBUF:\tMV A,1\n" + symbols, "BUF"},
        {head + equ + "START:\n" + equ + "BUF:\tEQU 1000H\n" + symbols, "START"},
        // EQUATE is no EQU: START labels its line.
        {head + equ + "START:\tEQUATE 1\n" + equ + "BUF:\tEQU 1000H\n" + symbols, "START"},
        {"START 1000H\nBUF 1000H\n", "BUF"},
    };
    for (const Pair& p : cases) {
        std::vector<KnownName> names;
        ASSERT_EQ(read_symbols(bytes_of(p.text), names), "") << p.text;
        ASSERT_EQ(names.size(), 1u) << p.text;
        EXPECT_EQ(names[0].name, p.kept) << p.text;
        EXPECT_EQ(names[0].address, 0x1000) << p.text;
    }
}

TEST(SymbolsFile, Addresses)
{
    int32_t v = 0;
    EXPECT_TRUE(parse_address("0B8000H", v) && v == 0xB8000);
    EXPECT_TRUE(parse_address("$FF", v) && v == 0xFF);
    EXPECT_TRUE(parse_address("0x10", v) && v == 0x10);
    EXPECT_TRUE(parse_address("4096", v) && v == 4096);
    EXPECT_FALSE(parse_address("B8000", v));
    EXPECT_FALSE(parse_address("1000000H", v));
}

}  // namespace
