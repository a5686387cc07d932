// The object file layouts: header fields, the hex line breaks and fills of
// layouts H and Z, the Z line sums, and raw bytes in the binary layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
        opt_O = 1;
        pass = Pass::code;
    }
    void TearDown() override
    {
        if (object_file != nullptr)
            std::fclose(object_file);
        object_file = nullptr;
    }

    // Header as the driver writes it for a code pass from origin to origin
    // + length, then the bytes, then the trailer; returns the whole file.
    static std::string run(char type, int32_t origin, int32_t length, const std::vector<uint8_t>& code)
    {
        object_type = type;
        org_start = origin;
        loc = origin + length;
        write_object_header();
        for (uint8_t b : code)
            object_put_byte(b);
        write_object_trailer();
        return contents();
    }

    static std::string contents()
    {
        std::fflush(object_file);
        std::rewind(object_file);
        std::string out;
        for (int c; (c = std::fgetc(object_file)) != EOF;)
            out.push_back(static_cast<char>(c));
        return out;
    }
};

const std::string qev_title_1 = "----- QEV FOR E500 [A.OUT]\n---( 1 lines )---\n";
const std::string qev_title_2 = "----- QEV FOR E500 [A.OUT]\n---( 2 lines )---\n";
const std::string qev_end = "( end of line )\n";

TEST_F(ObjectFile, QevLinesCarryTheirOwnSums)
{
    struct Case {
        const char* what;
        int32_t length;
        std::vector<uint8_t> code;
        std::string file;
    };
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
        object_type = 'Z';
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
    const std::string tail = bytes_of({0xFF, 0xFF, 0xFF, 0x00, 0x0F});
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
    const Case cases[] = {{'B', 6}, {'F', 21}, {0, 16}, {'Q', 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TearDown();
        SetUp();
        std::string file = run(c.type, 0, 256, code);
        ASSERT_EQ(file.size(), c.head_size + 256);
        // Nothing follows the code: these layouts have no trailer.
        EXPECT_EQ(file.substr(c.head_size), raw);
    }
}

TEST_F(ObjectFile, WritesToAFailedStreamAbortTheRun)
{
    // A stream opened for reading refuses every write and sets its error flag.
    std::fclose(object_file);
    object_file = std::fopen("/dev/null", "rb");
    ASSERT_NE(object_file, nullptr);
    object_type = 'H';
    EXPECT_EXIT(object_put_byte(0x12), ::testing::ExitedWithCode(1), "");
}

TEST(WriteHexByte, LowEightBitsInUpperCase)
{
    FILE* file = temp_file();
    write_hex_byte(file, 0xAB);
    write_hex_byte(file, 0x1CD);
    write_hex_byte(file, -1);
    write_hex_byte(file, 0);
    std::rewind(file);
    char text[16] = {};
    ASSERT_EQ(std::fread(text, 1, sizeof text - 1, file), 8u);
    EXPECT_STREQ(text, "ABCDFF00");
    std::fclose(file);
}

}  // namespace
