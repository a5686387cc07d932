// The line reader: pieces of at most 254 characters, line ends, and the
// bytes a text file should not hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/source.h"
#include "temp_folder.h"

namespace {

// The texts that read_source_piece and strip_line_end give for a file's
// bytes, one per piece, until the end of the file.
std::vector<std::string> pieces_of(const std::string& bytes)
{
    SourceFile source{};
    FILE* file = temp_file();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    source.file = file;
    std::vector<std::string> pieces;
    char buf[line_buffer_size];
    for (int guard = 0; guard < 100; ++guard) {
        int length = read_source_piece(&source, buf);
        if (length < 0)
            break;
        EXPECT_LE(length, max_line_length);
        bool line_feed = buf[length - 1] == '\n';
        strip_line_end(buf, length);
        if (line_feed) {
            EXPECT_EQ(buf[length - 1], '\0');
        }
        // NUL bytes inside the piece are kept: its length counts them.
        pieces.emplace_back(buf, static_cast<size_t>(line_feed ? length - 1 : length));
    }
    std::fclose(file);
    std::free(source.buffer);
    return pieces;
}

TEST(LineReader, SplitsLinesAndPieces)
{
    const std::string a253(253, 'a');
    const std::string b254(254, 'b');
    const std::string c300(300, 'c');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"two lines", " NOP\n END\n", {" NOP", " END"}},
        {"no final line feed", " NOP\n END", {" NOP", " END"}},
        {"empty lines stay pieces", "\n\n END\n", {"", "", " END"}},
        {"empty file", "", {}},
        {"253 characters fit one piece", a253 + "\nX\n", {a253, "X"}},
        {"254 characters leave the line feed alone", b254 + "\nX\n", {b254, "", "X"}},
        {"a long line comes in pieces of 254", c300 + "\n", {std::string(254, 'c'), std::string(46, 'c')}},
        {"CR LF is one line end", " NOP\r\n END\r\n", {" NOP", " END"}},
        {"CR LF after 253 characters", a253 + "\r\nX\r\n", {a253, "X"}},
        {"CR LF after 254 characters", b254 + "\r\nX", {b254, "", "X"}},
        {"a lone CR is text", "A\rB\n\r", {"A\rB", "\r"}},
        {"CR CR LF keeps one CR", "A\r\r\n", {"A\r"}},
        {"a CR at the end of the file is text", "A\r", {"A\r"}},
        {"end marker byte is text", "A\x1A"
                                    "B\n",
         {"A\x1A"
          "B"}},
        // A NUL ends nothing: the rest of its line, and the lines after
        // it, are read as usual.
        {"NUL bytes are text", std::string(" NOP\0 A\nX\0", 10), {std::string(" NOP\0 A", 7), std::string("X\0", 2)}},
        {"a NUL first", std::string("\0\n END\n", 7), {std::string("\0", 1), " END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pieces_of(c.bytes), c.pieces);
    }
}

TEST(LineReader, BinaryBytesPassUnchanged)
{
    std::string bytes;
    for (int c = 0x80; c <= 0xFF; ++c)
        bytes.push_back(static_cast<char>(c));
    bytes += "\n";
    std::vector<std::string> pieces = pieces_of(bytes);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], bytes.substr(0, 128));
}

}  // namespace
