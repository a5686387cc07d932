// The buffered reader of source files: the same pieces as the line
// reader, also where a line, a CR LF or a full piece of 254 characters
// straddles the point at which the buffer is read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/source.h"

namespace {

FILE* file_of(const std::string& bytes)
{
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

// The pieces, each with its length, of both readers.
std::vector<std::string> buffered_pieces(const std::string& bytes)
{
    SourceFile source{};
    source.file = file_of(bytes);
    std::vector<std::string> pieces;
    char buf[line_buffer_size];
    for (int n; (n = read_source_piece(&source, buf)) >= 0;) {
        EXPECT_LE(n, max_line_length);
        pieces.emplace_back(buf, static_cast<size_t>(n));
    }
    // The end stays the end.
    EXPECT_EQ(read_source_piece(&source, buf), -1);
    std::fclose(source.file);
    std::free(source.buffer);
    return pieces;
}

std::vector<std::string> unbuffered_pieces(const std::string& bytes)
{
    FILE* file = file_of(bytes);
    std::vector<std::string> pieces;
    char buf[line_buffer_size];
    for (int n; (n = read_piece(file, buf)) >= 0;)
        pieces.emplace_back(buf, static_cast<size_t>(n));
    std::fclose(file);
    return pieces;
}

TEST(SourceReader, SmallFilesGiveThePiecesOfTheLineReader)
{
    const std::string a253(253, 'a');
    const std::string b254(254, 'b');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"lines", " NOP\n END", {" NOP\n", " END"}},
        {"empty file", "", {}},
        {"CR LF after 253 characters", a253 + "\r\nX", {a253 + "\n", "X"}},
        {"CR LF after 254 characters", b254 + "\r\nX", {b254, "\n", "X"}},
        {"CR in the last place, then not LF", std::string(253, 'c') + "\rZ\n", {std::string(253, 'c') + "\r", "Z\n"}},
        {"lone CR at the end", "A\r", {"A\r"}},
        {"NUL kept", std::string("A\0B\n", 4), {std::string("A\0B\n", 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(buffered_pieces(c.bytes), c.pieces);
    }
}

// Short lines fill the file up to a shifting point, then the hard cases
// follow; for every shift of 300 bytes around the size of the buffer
// (64 KiB) the two readers agree.
TEST(SourceReader, PiecesAcrossTheRefill)
{
    const std::string tail = std::string(253, 'a') + "\r\n" + std::string(254, 'b') + "\r\n" +
                             std::string(253, 'c') + "\r\r\n" + std::string("N\0L\r\n", 5) + "\n\r\nEND\r";
    for (int shift = 0; shift < 300; ++shift) {
        SCOPED_TRACE(shift);
        std::string bytes;
        size_t target = 65536 - 300 + static_cast<size_t>(shift);
        while (bytes.size() + 10 <= target)
            bytes += " NOP ; x\r\n";
        bytes += std::string(target - bytes.size(), 'y') + "\n";
        bytes += tail;
        std::vector<std::string> expected = unbuffered_pieces(bytes);
        ASSERT_EQ(buffered_pieces(bytes), expected);
        // The tail: a CR LF that is the 254th character, a full piece whose
        // CR LF comes as a piece of its own, a full piece ending in a CR
        // that no LF follows, a NUL, empty lines, and a CR at the end.
        const std::vector<std::string> want = {
            std::string(253, 'a') + "\n", std::string(254, 'b'), "\n", std::string(253, 'c') + "\r", "\n",
            std::string("N\0L\n", 4),     "\n",                  "\n", "END\r",
        };
        ASSERT_GE(expected.size(), want.size());
        std::vector<std::string> last(expected.end() - static_cast<long>(want.size()), expected.end());
        EXPECT_EQ(last, want);
    }
}

}  // namespace
