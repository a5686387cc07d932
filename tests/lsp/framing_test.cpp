// The framing of messages read from a stream, and the texts and
// positions of the documents.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lsp/documents.h"
#include "lsp/json_rpc.h"

namespace {

// A stream that holds bytes, read from the start.
FILE* stream_of(const std::string& bytes)
{
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

TEST(Framing, ReadsBodiesAndPassesOverBrokenHeaders)
{
    FILE* in = stream_of("Content-Length: 2\r\n\r\n{}"
                         "content-length:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]"
                         "Content-Type: x\r\n\r\n"
                         "Content-Length: 12x\r\n\r\n"
                         "Content-Length: 1\n\n5"
                         "Content-Length: 9\r\n\r\n{\"cut\":");
    std::string body;
    EXPECT_EQ(read_frame(in, body), FrameResult::message);
    EXPECT_EQ(body, "{}");
    EXPECT_EQ(read_frame(in, body), FrameResult::message);
    EXPECT_EQ(body, "[1]");
    EXPECT_EQ(read_frame(in, body), FrameResult::bad_header);
    EXPECT_EQ(read_frame(in, body), FrameResult::bad_header);
    EXPECT_EQ(read_frame(in, body), FrameResult::message);
    EXPECT_EQ(body, "5");
    EXPECT_EQ(read_frame(in, body), FrameResult::end);
    std::fclose(in);
    EXPECT_EQ(frame("{}"), "Content-Length: 2\r\n\r\n{}");
}

TEST(Documents, ChangesAtUtf16PositionsAndUris)
{
    // "é" is one UTF-16 unit in two bytes, "😀" two units in four.
    std::string text = "A\xC3\xA9"
                       "B\r\n\xF0\x9F\x98\x80X\nlast";
    apply_change(text, {0, 2}, {0, 3}, "C");
    EXPECT_EQ(text, "A\xC3\xA9"
                    "C\r\n\xF0\x9F\x98\x80X\nlast");
    apply_change(text, {1, 2}, {1, 3}, "Y");
    EXPECT_EQ(text, "A\xC3\xA9"
                    "C\r\n\xF0\x9F\x98\x80Y\nlast");
    // Past the end of a line, or of the text: at its end.
    apply_change(text, {2, 99}, {7, 0}, "!");
    EXPECT_EQ(text, "A\xC3\xA9"
                    "C\r\n\xF0\x9F\x98\x80Y\nlast!");
    LineIndex lines(text);
    EXPECT_EQ(lines.line_count(), 3U);
    EXPECT_EQ(lines.line(0), "A\xC3\xA9"
                             "C");
    EXPECT_EQ(utf16_column(lines.line(1), 5), 3);

    EXPECT_EQ(path_of_uri("file:///home/me/my%20file.asm"), "/home/me/my file.asm");
    EXPECT_EQ(path_of_uri("file:///C:/src/a.asm"), "C:/src/a.asm");
    EXPECT_EQ(path_of_uri("untitled:1"), "");
    EXPECT_EQ(uri_of_path("/home/me/my file.asm"), "file:///home/me/my%20file.asm");
    EXPECT_EQ(uri_of_path("C:/src/a.asm"), "file:///C%3A/src/a.asm");
}

}  // namespace
