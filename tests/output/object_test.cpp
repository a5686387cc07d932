// The object file layouts: header fields, the hex line breaks and fills of
// layouts H and Z, the Z line sums, and raw bytes in the binary layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "output/layouts.h"
#include "output/output.h"
#include "temp_folder.h"

namespace {

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Takes int so that a value such as 0xFF can stand in braces without a narrowing error. Zero bytes
// are kept, where a string built from a plain literal would end at the first one.
std::string bytes_of(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

class ObjectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        object_file = temp_file();
        ASSERT_NE(object_file, nullptr);
        write_object = 1;
        pass = Pass::code;
    }
    void TearDown() override
    {
        if (object_file != nullptr)
            std::fclose(object_file);
        object_file = nullptr;
    }

    // Header as the driver writes it for a code pass from origin to origin
    // + length, in the layout of the -T letter type, then the bytes, then
    // the trailer; returns the whole file.
    static std::string run(char type, int32_t origin, int32_t length, const std::vector<uint8_t>& code)
    {
        object_layout = layout_of_letter(type);
        org_start = origin;
        loc = origin + length;
        write_object_header();
        for (uint8_t b : code)
            object_put_byte(b, loc);
        write_object_trailer();
        return contents();
    }

    static std::string contents()
    {
        // A stream used for both writing and reading needs a flush or a seek between the two.
        std::fflush(object_file);
        std::rewind(object_file);
        std::string out;
        // c is an int because fgetc returns EOF outside the range of byte values; in a char, a
        // byte FFh could look like EOF and cut the contents short.
        for (int c; (c = std::fgetc(object_file)) != EOF;)
            out.push_back(static_cast<char>(c));
        return out;
    }
};

const std::string qev_title_1 = "----- QEV FOR E500 [A.OUT]\n---( 1 lines )---\n";
const std::string qev_title_2 = "----- QEV FOR E500 [A.OUT]\n---( 2 lines )---\n";
const std::string qev_end = "( end of line )\n";

// Each line is 64 hex digits for 32 bytes, then the low eight bits of their sum. The 16 header
// bytes open the first line and count in its sum.
TEST_F(ObjectFile, QevLinesCarryTheirOwnSums)
{
    struct Case {
        const char* what;
        int32_t length;
        std::vector<uint8_t> code;
        std::string file;
    };
    // In the last case the length byte 30h makes the header sum 452h; 16 bytes of 01h give 462h,
    // written as 62. The second line is 32 x 01h = 20h.
    const Case cases[] = {
        // Header sum FF+06+01+10+FF+FF+FF+0F = 422h; 16 fills add nothing.
        // clang-format off
        {"no code: header, fills and the header's sum", 0, {},
         qev_title_1 + "FF00060110000000000000FFFFFF000F" + repeat("00", 16) + "22\n" + qev_end},
        // clang-format on
        // Header 432h plus 16 x FFh = FF0h: 1422h, sum 22.
        {"a full first line wraps its sum and is not filled", 16, std::vector<uint8_t>(16, 0xFF),
         qev_title_1 + "FF00060110100000000000FFFFFF000F" + repeat("FF", 16) + "22\n" + qev_end},
        // Line 1: header 433h + 16 x 80h = 833h, sum 33. Line 2 starts again from 0.
        {"the sum restarts on the second line", 17, std::vector<uint8_t>(17, 0x80),
         qev_title_2 + "FF00060110110000000000FFFFFF000F" + repeat("80", 16) + "33\n" + "80" + repeat("00", 31) +
             "80\n" + qev_end},
        // 16 header + 48 code bytes: two full lines, the trailer adds only the end line.
        {"two full lines", 48, std::vector<uint8_t>(48, 0x01),
         qev_title_2 + "FF00060110300000000000FFFFFF000F" + repeat("01", 16) +
             "62\n" + repeat("01", 32) + "20\n" + qev_end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closes the old stream before SetUp overwrites the handle. Without the pair, a case would
        // add to the file and state of the one before.
        TearDown();
        SetUp();
        EXPECT_EQ(run('Z', 0, c.length, c.code), c.file);
    }
}

TEST_F(ObjectFile, QevTitleCountsLinesOfHeaderAndLength)
{
    // Lines for 16 + length bytes, 32 to a line; the length may include a
    // gap that no byte fills.
    struct Case {
        int32_t length;
        const char* title;
    };
    const Case cases[] = {
        {0, "---( 1 lines )---\n"},
        {16, "---( 1 lines )---\n"},
        {17, "---( 2 lines )---\n"},
        {48, "---( 2 lines )---\n"},
        {49, "---( 3 lines )---\n"},
        {0x1000, "---( 129 lines )---\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TearDown();
        SetUp();
        object_layout = layout_of_letter('Z');
        org_start = 0x2000;
        loc = 0x2000 + c.length;
        write_object_header();
        std::string file = contents();
        std::string expected = std::string("----- QEV FOR E500 [A.OUT]\n") + c.title;
        EXPECT_EQ(file.substr(0, expected.size()), expected);
    }
}

TEST_F(ObjectFile, HexLinesHoldThirtyTwoBytesAndTheLastIsFilled)
{
    struct Case {
        const char* what;
        int32_t length;
        std::vector<uint8_t> code;
        std::string file;
    };
    const Case cases[] = {
        {"no code: length and origin, then 26 fills", 0, {}, "000000452301" + repeat("00", 26) + "\n"},
        {"one byte", 1, {0xA5}, "010000452301A5" + repeat("00", 25) + "\n"},
        {"26 bytes end the first line exactly", 26, std::vector<uint8_t>(26, 0x5A),
         "1A0000452301" + repeat("5A", 26) + "\n"},
        {"58 bytes end the second line exactly", 58, std::vector<uint8_t>(58, 0xC3),
         "3A0000452301" + repeat("C3", 26) + "\n" + repeat("C3", 32) + "\n"},
        {"59 bytes start a third line", 59, std::vector<uint8_t>(59, 0x0A),
         "3B0000452301" + repeat("0A", 26) + "\n" + repeat("0A", 32) + "\n" + "0A" + repeat("00", 31) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        EXPECT_EQ(run('H', 0x12345, c.length, c.code), c.file);
    }
}

TEST_F(ObjectFile, HeadersOfTheBinaryLayouts)
{
    struct Case {
        const char* what;
        char type;
        int32_t origin;
        int32_t length;
        std::string head;
    };
    // Closes the 16-byte header: 5 fixed bytes, 3 of length, 3 of origin and these 5. Layout F
    // puts 5 more in front, which makes 21.
    const std::string tail = bytes_of({0xFF, 0xFF, 0xFF, 0x00, 0x0F});
    // Origin 0A1A0Dh and length 1A0Ah consist of line feed, carriage return and 1Ah bytes, which a
    // stream in text mode may alter on some platforms. In the F case the total is 16 + FFF0h =
    // 10000h. Length 1ABCDEFh keeps only EF CD AB, and its top byte 01h is dropped.
    const Case cases[] = {
        {"B: length and origin only", 'B', 0x0A1A0D, 0x1A0A, bytes_of({0x0A, 0x1A, 0x00, 0x0D, 0x1A, 0x0A})},
        {"no letter: the 16-byte header", 0, 0x0A1A0D, 0x1A0A,
         bytes_of({0xFF, 0x00, 0x06, 0x01, 0x10, 0x0A, 0x1A, 0x00, 0x0D, 0x1A, 0x0A}) + tail},
        {"F: total 10000h carries into the middle and high bytes", 'F', 0, 0xFFF0,
         bytes_of({0x01, 0x00, 0x00, 0x01, 0x01, 0xFF, 0x00, 0x06, 0x01, 0x10, 0xF0, 0xFF, 0x00, 0x00, 0x00, 0x00}) +
             tail},
        {"B: only three bytes of a length of 24 bits or more", 'B', 0, 0x1ABCDEF,
         bytes_of({0xEF, 0xCD, 0xAB, 0x00, 0x00, 0x00})},
        // ORG takes any 32-bit value; the lowest one still gives a length of 3.
        {"B: the lowest 32-bit origin", 'B', INT32_MIN, 3, bytes_of({0x03, 0x00, 0x00, 0x00, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // With no code the whole file must equal the header, so a trailer that wrote anything
        // would fail here too.
        EXPECT_EQ(run(c.type, c.origin, c.length, {}), c.head);
    }
}

TEST_F(ObjectFile, BinaryLayoutsWriteEveryByteValueUnchanged)
{
    std::vector<uint8_t> code;
    std::string raw;
    for (int b = 0; b < 256; ++b) {
        code.push_back(static_cast<uint8_t>(b));
        raw.push_back(static_cast<char>(b));
    }
    struct Case {
        char type;
        size_t head_size;
    };
    // The letter Q is expected to give the same 16-byte header size as no letter at all.
    const Case cases[] = {{'B', 6}, {'F', 21}, {0, 16}, {'Q', 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TearDown();
        SetUp();
        std::string file = run(c.type, 0, 256, code);
        // Must stop the test on a mismatch, since substr throws when its start lies past the end
        // of the string.
        ASSERT_EQ(file.size(), c.head_size + 256);
        // Nothing follows the code: these layouts have no trailer.
        EXPECT_EQ(file.substr(c.head_size), raw);
    }
}

// A reader of the address layouts, as a tool that loads them would read
// them: every line a record whose checksum must hold; the data records
// give bytes at addresses, the last line is the end record. Fails the
// test at the first fault.
struct ReadBack {
    // Keyed by full address, so a byte given twice leaves one entry; the repeat shows only in
    // data_sizes.
    std::map<uint32_t, uint8_t> bytes;
    std::vector<size_t> data_sizes;  // of each data record, in order
    uint32_t entry = 0;              // of the S8 end record
    bool header = false;             // an S0 record came first
};

// Turns pairs of hex digits into bytes; a single digit left over at the end is dropped. stoul
// throws if a pair does not start with a number.
std::vector<uint8_t> record_bytes(const std::string& digits)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// A record is count, two offset bytes, type, data and checksum, hence count + 5 bytes. The checks
// are EXPECT because the ASSERT macros work only in functions returning void, so reading goes on
// after a failure.
ReadBack read_intel_hex(const std::string& file)
{
    ReadBack r;
    std::istringstream in(file);
    // Upper 16 address bits from the latest type 04 record, valid for all data records until the
    // next one. With 2 here, offset FFFEh means address 2FFFEh.
    uint32_t upper = 0;
    bool ended = false;
    for (std::string text; std::getline(in, text);) {
        EXPECT_FALSE(ended) << "a record after the end record: " << text;
        EXPECT_EQ(text[0], ':') << text;
        std::vector<uint8_t> b = record_bytes(text.substr(1));
        EXPECT_EQ(b.size(), b[0] + 5u) << text;
        // Wraps at 256. The checksum is included, so a good record adds up to 0: the end record 00
        // 00 00 01 FF gives 100h.
        uint8_t sum = 0;
        for (uint8_t x : b)
            sum = static_cast<uint8_t>(sum + x);
        EXPECT_EQ(sum, 0) << "checksum of " << text;
        uint32_t offset = static_cast<uint32_t>(b[1] << 8 | b[2]);
        switch (b[3]) {
        case 0x00:
            // Ending exactly at the boundary is allowed: FFF8h + 8 = 10000h.
            EXPECT_LE(offset + b[0], 0x10000u) << "a record across a 64K boundary: " << text;
            for (size_t i = 0; i < b[0]; ++i)
                r.bytes[(upper << 16) + offset + static_cast<uint32_t>(i)] = b[4 + i];
            r.data_sizes.push_back(b[0]);
            break;
        case 0x01: ended = true; break;
        case 0x04: upper = static_cast<uint32_t>(b[4] << 8 | b[5]); break;
        default: ADD_FAILURE() << "record type " << int(b[3]);
        }
    }
    EXPECT_TRUE(ended);
    return r;
}

// Here the count covers address, data and checksum, so a record has count + 1 bytes. The checksum
// is the complement of the rest, which makes the full sum FFh, not 0.
ReadBack read_s_records(const std::string& file)
{
    ReadBack r;
    std::istringstream in(file);
    bool ended = false;
    for (std::string text; std::getline(in, text);) {
        EXPECT_FALSE(ended) << "a record after the end record: " << text;
        EXPECT_EQ(text[0], 'S') << text;
        std::vector<uint8_t> b = record_bytes(text.substr(2));
        EXPECT_EQ(b.size(), b[0] + 1u) << text;
        uint8_t sum = 0;
        for (uint8_t x : b)
            sum = static_cast<uint8_t>(sum + x);
        EXPECT_EQ(sum, 0xFF) << "checksum of " << text;
        uint32_t address = static_cast<uint32_t>(b[1] << 16 | b[2] << 8 | b[3]);
        switch (text[1]) {
        case '0':
            // The header record has to come before any data.
            EXPECT_TRUE(r.bytes.empty());
            r.header = true;
            break;
        case '2':
            for (size_t i = 4; i + 1 < b.size(); ++i)
                r.bytes[address + static_cast<uint32_t>(i - 4)] = b[i];
            // Takes off the count, three address bytes and the checksum: 10 bytes hold 5 of data.
            r.data_sizes.push_back(b.size() - 5);
            break;
        case '8':
            r.entry = address;
            ended = true;
            break;
        default: ADD_FAILURE() << "record type " << text[1];
        }
    }
    EXPECT_TRUE(ended);
    return r;
}

// Runs of bytes as the code pass emits them: each run from its own
// address on, with the value of each byte from its address.
struct ByteRun {
    uint32_t address;
    uint32_t count;
};

// Neighbours within a page differ by 7 and equal offsets in adjacent pages by 1, so a byte put at
// a nearby wrong address shows up. 1000h gives 10h, 1001h gives 17h and 1100h gives 11h.
uint8_t byte_at(uint32_t address) { return static_cast<uint8_t>(address * 7 + (address >> 8)); }

TEST_F(ObjectFile, AddressLayoutsReadBackToTheBytesAtTheirAddresses)
{
    struct Case {
        const char* what;
        std::vector<ByteRun> runs;
        std::vector<size_t> data_sizes;  // of the data records, in order
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one short record", {{0x1000, 5}}, {5}},
        {"lines of 16 bytes", {{0x20, 40}}, {16, 16, 8}},
        {"a forward ORG starts a new record", {{0x100, 3}, {0x180, 2}}, {3, 2}},
        {"a 64K boundary starts a new record", {{0xFFF8, 12}}, {8, 4}},
        {"records past the first segment", {{0x2FFFE, 3}, {0x4000F, 1}}, {2, 1, 1}},
        {"the top of the 24-bit space", {{0xFFFFF0, 16}}, {16}},
    };
    for (char type : {'I', 'S'}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(1, type) + ": " + c.what);
            std::fclose(object_file);
            object_file = std::tmpfile();
            ASSERT_NE(object_file, nullptr);
            reset_object_state();
            object_layout = layout_of_letter(type);
            org_start = c.runs.empty() ? 0 : static_cast<int32_t>(c.runs.front().address);
            loc = org_start;
            write_object_header();
            std::map<uint32_t, uint8_t> expected;
            for (const ByteRun& run : c.runs) {
                for (uint32_t i = 0; i < run.count; ++i) {
                    loc = static_cast<int32_t>(run.address + i);
                    expected[run.address + i] = byte_at(run.address + i);
                    object_put_byte(byte_at(run.address + i), loc);
                }
            }
            write_object_trailer();
            std::string file = contents();
            ReadBack r = type == 'I' ? read_intel_hex(file) : read_s_records(file);
            EXPECT_EQ(r.bytes, expected);
            EXPECT_EQ(r.data_sizes, c.data_sizes);
            if (type == 'S') {
                EXPECT_TRUE(r.header);
                EXPECT_EQ(r.entry, static_cast<uint32_t>(org_start));
            }
        }
    }
}

TEST_F(ObjectFile, WritesToAFailedStreamAbortTheRun)
{
    // The head goes to a good stream; then a stream opened for reading,
    // which refuses every write and sets its error flag, takes the byte.
    object_layout = layout_of_letter('H');
    write_object_header();
    std::fclose(object_file);
    object_file = std::fopen("/dev/null", "rb");
    ASSERT_NE(object_file, nullptr);
    EXPECT_EXIT(object_put_byte(0x12, loc), ::testing::ExitedWithCode(1), "");
}

// 1CDh loses its upper bits and gives CD, -1 gives FF, and 0 still takes two digits.
TEST(WriteHexByte, LowEightBitsInUpperCase)
{
    FILE* file = temp_file();
    write_hex_byte(file, 0xAB);
    write_hex_byte(file, 0x1CD);
    write_hex_byte(file, -1);
    write_hex_byte(file, 0);
    std::rewind(file);
    char text[16] = {};
    // Asks for up to 15 characters, so extra output would show in the count. The last element
    // stays zero and ends the string for the comparison below.
    ASSERT_EQ(std::fread(text, 1, sizeof text - 1, file), 8u);
    EXPECT_STREQ(text, "ABCDFF00");
    std::fclose(file);
}

}  // namespace
