// The buffered reader of source files: its pieces and line texts, also
// where a line, a CR LF or a full piece of 254 characters straddles the
// point at which the buffer is read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "source/source.h"
#include "temp_folder.h"

namespace {

FILE* file_of(const std::string& bytes)
{
    FILE* file = temp_file();
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

// The pieces of a file's bytes, each with its length.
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

// Short lines " NOP ; x" ending in CR LF, then one line of 'y' that
// brings the file to target bytes: the bytes, and the texts of the lines
// without their line ends.
struct Filler {
    std::string bytes;
    std::vector<std::string> texts;
};

Filler filler_of(size_t target)
{
    Filler f;
    while (f.bytes.size() + 10 <= target) {
        f.bytes += " NOP ; x\r\n";
        f.texts.push_back(" NOP ; x");
    }
    std::string last(target - f.bytes.size(), 'y');
    f.bytes += last + "\n";
    f.texts.push_back(last);
    return f;
}

TEST(SourceReader, PiecesOfSmallFiles)
{
    const std::string a253(253, 'a');
    const std::string b254(254, 'b');
    // Around the length up to which a line is copied in one fixed step.
    const std::string c32(32, 'c');
    const std::string d33(33, 'd');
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
// (64 KiB) the pieces are those of the lines.
TEST(SourceReader, PiecesAcrossTheRefill)
{
    const std::string tail = std::string(253, 'a') + "\r\n" + std::string(254, 'b') + "\r\n" +
                             std::string(253, 'c') + "\r\r\n" + std::string("N\0L\r\n", 5) + "\n\r\nEND\r";
    // The tail: a CR LF that is the 254th character, a full piece whose
    // CR LF comes as a piece of its own, a full piece ending in a CR that
    // no LF follows, a NUL, empty lines, and a CR at the end.
    const std::vector<std::string> tail_pieces = {
        // clang-format off
        std::string(253, 'a') + "\n", std::string(254, 'b'), "\n", std::string(253, 'c') + "\r", "\n",
        std::string("N\0L\n", 4),     "\n",                  "\n", "END\r",
        // clang-format on
    };
    for (int shift = 0; shift < 300; ++shift) {
        SCOPED_TRACE(shift);
        Filler f = filler_of(65536 - 300 + static_cast<size_t>(shift));
        std::vector<std::string> expected;
        for (const std::string& text : f.texts)
            expected.push_back(text + "\n");
        expected.insert(expected.end(), tail_pieces.begin(), tail_pieces.end());
        ASSERT_EQ(buffered_pieces(f.bytes + tail), expected);
    }
}

// The texts the line loop reads: each piece without its line feed, up to
// its first NUL; an empty text for a piece that is only the line end.
std::vector<std::string> line_texts(const std::string& bytes)
{
    SourceFile source{};
    source.file = file_of(bytes);
    std::vector<std::string> texts;
    char buf[line_buffer_size];
    for (int n; (n = read_source_text(&source, buf)) >= 0;) {
        EXPECT_LE(n, max_line_length);
        EXPECT_EQ(buf[n], '\0');
        texts.emplace_back(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(read_source_text(&source, buf), -1);
    std::fclose(source.file);
    std::free(source.buffer);
    return texts;
}

// Each case once as the whole file and once between more lines, so that
// its lines are read both near the end of the file and with a full piece
// of bytes behind them.
TEST(SourceReader, LineTextsEndAtTheLineEndOrANul)
{
    const std::string a253(253, 'a');
    const std::string b254(254, 'b');
    // Around the length up to which a line is copied in one fixed step.
    const std::string c32(32, 'c');
    const std::string d33(33, 'd');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"lines", " NOP\n END\n", {" NOP", " END"}},
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"empty lines", "\n\r\n", {"", ""}},
        {"253 characters", a253 + "\nX\n", {a253, "X"}},
        {"CR LF after 253 characters", a253 + "\r\nX\n", {a253, "X"}},
        {"254 characters", b254 + "\nX\n", {b254, "", "X"}},
        {"CR LF after 254 characters", b254 + "\r\nX\n", {b254, "", "X"}},
        {"a lone CR stays", "A\rB\n", {"A\rB"}},
        {"NUL ends the text", std::string("A\0B\nC\n", 6), {"A", "C"}},
        {"NUL after the line end", std::string("AB\nC\0D\n", 7), {"AB", "C"}},
        {"NUL first", std::string("\0A\n", 3), {""}},
        {"32 and 33 characters", c32 + "\n" + d33 + "\nX\n", {c32, d33, "X"}},
        {"CR LF after 32 and 33 characters", c32 + "\r\n" + d33 + "\r\nX\r\n", {c32, d33, "X"}},
        {"short lines after long ones", d33 + "\n" + c32 + "\nAB\n\nC\n", {d33, c32, "AB", "", "C"}},
    };
    const std::string more_line = "  ; more";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line_texts(c.bytes), c.texts);
        std::string bytes = more_line + "\n" + c.bytes;
        std::vector<std::string> texts = {more_line};
        texts.insert(texts.end(), c.texts.begin(), c.texts.end());
        for (int i = 0; i < 40; ++i) {
            bytes += more_line + "\n";
            texts.push_back(more_line);
        }
        EXPECT_EQ(line_texts(bytes), texts);
    }
}

// Around the point where the buffer is read again, the texts are those
// of the lines.
TEST(SourceReader, LineTextsAcrossTheRefill)
{
    const std::string tail = std::string(253, 'a') + "\n" + std::string(252, 'b') + "\r\n" +
                             std::string(254, 'c') + "\n" + std::string("N\0L\r\n", 5) + "\n\r\nEND";
    const std::vector<std::string> tail_texts = {
        std::string(253, 'a'),
        std::string(252, 'b'),
        std::string(254, 'c'),
        "",
        "N",
        "",
        "",
        "END",
    };
    for (int shift = 0; shift < 300; ++shift) {
        SCOPED_TRACE(shift);
        Filler f = filler_of(65536 - 300 + static_cast<size_t>(shift));
        std::vector<std::string> expected = f.texts;
        expected.insert(expected.end(), tail_texts.begin(), tail_texts.end());
        ASSERT_EQ(line_texts(f.bytes + tail), expected);
    }
}

}  // namespace
