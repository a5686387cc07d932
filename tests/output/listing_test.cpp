// The byte sink and the layout of the listing lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "output/output.h"
#include "temp_folder.h"

namespace {

// Six places of three characters follow the address field; a missing
// byte leaves three blanks.
std::string fills(int n) { return std::string(static_cast<size_t>(3 * n), ' '); }

class Listing : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        pass = Pass::code;
        write_listing = 1;
        listing_file = temp_file();
        ASSERT_NE(listing_file, nullptr);
    }
    void TearDown() override
    {
        std::fclose(listing_file);
        listing_file = nullptr;
    }
    // Hands text to the listing from a line buffer, as the line loop does.
    static void list_text(const char* text)
    {
        std::snprintf(line, sizeof line, "%s", text);
        list_source_line(line, std::strlen(line));
    }
    // One source line as the driver runs it: copy, bytes, flush.
    static void list_line(const char* text, const std::vector<int>& bytes, bool comment = false)
    {
        list_text(text);
        list_show_as_comment(comment);
        for (int b : bytes)
            emit_byte(b);
        list_flush_line();
        list_show_as_comment(false);
    }
    static std::string listed()
    {
        std::fflush(listing_file);
        std::rewind(listing_file);
        std::string text;
        for (int c; (c = std::fgetc(listing_file)) != EOF;)
            text.push_back(static_cast<char>(c));
        return text;
    }
};

TEST_F(Listing, LinesOfZeroToThirteenBytes)
{
    struct Case {
        const char* what;
        std::vector<int> bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"no byte", {}, "001000 " + fills(6) + "\tTEXT\n"},
        {"three bytes", {0x08, 0x12, 0xAB}, "001000 08 12 AB " + fills(3) + "\tTEXT\n"},
        // clang-format off
        {"six bytes end the line themselves", {1, 2, 3, 4, 5, 0xFF},
         "001000 01 02 03 04 05 FF \tTEXT\n"},
        {"a seventh byte starts a line at its own address", {1, 2, 3, 4, 5, 6, 7},
         "001000 01 02 03 04 05 06 \tTEXT\n"
         "001006 07 " + fills(5) + "\t\n"},
        {"thirteen bytes make lines of 6, 6 and 1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         "001000 00 01 02 03 04 05 \tTEXT\n"
         "001006 06 07 08 09 0A 0B \t\n"
         "00100C 0C " + fills(5) + "\t\n"},
        {"twelve bytes: the flush adds nothing", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         "001000 00 01 02 03 04 05 \tTEXT\n"
         "001006 06 07 08 09 0A 0B \t\n"},
        // clang-format on
        {"only the low 8 bits of a value", {0x1234, -1}, "001000 34 FF " + fills(4) + "\tTEXT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loc = 0x1000;
        list_line("TEXT", c.bytes);
        EXPECT_EQ(listed(), c.expected);
        EXPECT_EQ(loc, 0x1000 + static_cast<int32_t>(c.bytes.size()));
        // Start the next case on an empty file.
        std::fclose(listing_file);
        listing_file = temp_file();
    }
}

TEST_F(Listing, LinesFollowOneAnother)
{
    // A label-only line shows the address where the next byte goes.
    loc = 0x2FFFF;
    list_line("LOOP:", {});
    list_line(" NOP", {0x00});
    list_line("\tRET\t; back", {0x06});
    EXPECT_EQ(listed(),
              "02FFFF " + fills(6) + "\tLOOP:\n"
                                     // clang-format off
              "02FFFF 00 " + fills(5) + "\t NOP\n"
              "030000 06 " + fills(5) + "\t\tRET\t; back\n");
    // clang-format on
}

TEST_F(Listing, CommentModeMarksTheText)
{
    loc = 0x10;
    list_line(" MACRO M", {}, true);
    // Bytes in comment mode: the sixth byte ends its line in the plain
    // form; only the flush of a continuation line writes the mark.
    list_line(" CALLM", {1, 2, 3, 4, 5, 6, 7}, true);
    list_line(" NOP", {0});
    EXPECT_EQ(listed(),
              "000010 " + fills(6) + "\t;; MACRO M\n"
                                     // clang-format off
              "000010 01 02 03 04 05 06 \t CALLM\n"
              "000016 07 " + fills(5) + "\t;;\n"
              "000017 00 " + fills(5) + "\t NOP\n");
    // clang-format on
}

TEST_F(Listing, AddressFieldShowsTheLowSixDigits)
{
    loc = 0x1000000;
    list_line("A", {0xAA});
    loc = 0x7ABCDEF;
    list_line("B", {});
    EXPECT_EQ(listed(), "000000 AA " + fills(5) + "\tA\n"
                                                  "ABCDEF " +
                            fills(6) + "\tB\n");
}

// The longest listing lines: the longest source line behind six bytes,
// and again in comment mode behind six bytes' blanks.
TEST_F(Listing, LongestLinesAreWrittenWhole)
{
    const std::string source(max_line_length, 'S');
    loc = 0;
    list_line(source.c_str(), {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xBB});
    list_line(source.c_str(), {}, true);
    EXPECT_EQ(listed(), "000000 AA AA AA AA AA AA \t" + source +
                            "\n"
                            "000006 BB " +
                            fills(5) + "\t\n" + "000007 " + fills(6) + "\t;;" + source + "\n");
}

// A run that ends within a line (an output error, say) leaves the address
// and the bytes listed so far in the file, without the source text.
TEST_F(Listing, PendingBytesOfAnUnfinishedLineAreWrittenOut)
{
    loc = 0x40;
    list_text(" DB 1,2,3");
    emit_byte(1);
    emit_byte(2);
    emit_byte(3);
    list_write_pending();
    EXPECT_EQ(listed(), "000040 01 02 03 ");
    // Nothing is left to write a second time.
    list_write_pending();
    EXPECT_EQ(listed(), "000040 01 02 03 ");
}

TEST_F(Listing, NothingIsListedWithErrorsOnlyOrBeforeTheCodePass)
{
    struct Case {
        const char* what;
        Pass pass_number;
        int errors_only;
    };
    const Case cases[] = {{"-E", Pass::code, 1}, {"label pass", Pass::labels, 0}, {"EQU pass", Pass::equ, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pass = c.pass_number;
        errors_only_listing = c.errors_only;
        loc = 0x1000;
        list_line("LOOP:", {});
        list_line(" DB 1,2,3,4,5,6,7", {1, 2, 3, 4, 5, 6, 7});
        EXPECT_EQ(loc, 0x1007);
        EXPECT_EQ(listed(), "");
    }
}

TEST_F(Listing, EmitBytesWidths)
{
    write_listing = 0;
    struct Case {
        uint8_t n;
        int32_t bytes;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {255, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        loc = 0;
        emit_bytes(c.n, 0x11, 0x22, 0x33);
        EXPECT_EQ(loc, c.bytes);
    }
}

TEST_F(Listing, EmitBytesGoesLowByteFirst)
{
    loc = 0;
    list_text(" DP 123456H");
    emit_bytes(4, 0x56, 0x34, 0x12);
    list_flush_line();
    EXPECT_EQ(listed(), "000000 56 34 12 " + fills(3) + "\t DP 123456H\n");
}

TEST(AddressText, SixDigitsAndAnH)
{
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "000000h"},
        {0x12345, "012345h"},
        {0xFFFFFF, "FFFFFFh"},
        {0x1000000, "000000h"},
        {0x7ABCDEF, "ABCDEFh"},
        // A negative value: the low byte is its bits 0-7, the others come
        // from the quotient truncated toward zero.
        {-1, "0000FFh"},
        {-0x10000, "FF0000h"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(address_text(c.value).text, c.text) << c.value;
}

// The digits put_hex_digits<N> writes into a buffer of stars, and the
// stars after them: nothing is written past the digits.
template <int digits>
std::string hex_text(uint32_t v)
{
    char text[10];
    std::memset(text, '*', sizeof text);
    put_hex_digits<digits>(text, v);
    return std::string(text, sizeof text);
}

// Every writer takes its hexadecimal digits from put_hex_digits: the
// listing and the symbol list six, the block names five, the object file two.
TEST(HexDigits, LowDigitsInUpperCaseMostSignificantFirst)
{
    EXPECT_EQ(hex_text<1>(0xA), "A*********");
    EXPECT_EQ(hex_text<2>(0x1CD), "CD********");
    EXPECT_EQ(hex_text<2>(0xFFFFFFFF), "FF********");
    EXPECT_EQ(hex_text<5>(0xABCDE), "ABCDE*****");
    EXPECT_EQ(hex_text<5>(0x123456), "23456*****");
    EXPECT_EQ(hex_text<5>(0x1F), "0001F*****");
    EXPECT_EQ(hex_text<6>(0x89ABCDEF), "ABCDEF****");
    EXPECT_EQ(hex_text<8>(0x89ABCDEF), "89ABCDEF**");
    EXPECT_EQ(hex_text<8>(0), "00000000**");
}

}  // namespace
