// The documents the editor holds open: their texts, kept up to date by
// whole and partial changes, the positions of LSP (lines from 0, columns
// in UTF-16 code units) in them, and the file names of their URIs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A position of LSP.
struct TextPosition {
    long line;
    long character;
};

// The file name of a file: URI, none (empty) for another scheme.
std::string path_of_uri(const std::string& uri);
// The file: URI of a file name.
std::string uri_of_path(const std::string& path);

// The lines of a text, without their line ends (LF, CR LF or CR).
class LineIndex {
public:
    explicit LineIndex(std::string_view text);
    size_t line_count() const { return starts_.size(); }
    // Line line (from 0) without its line end; empty past the last.
    std::string_view line(long line) const;
    // The byte offset of position, clamped to the text: a position past
    // the end of its line stands at the line's end.
    size_t offset(TextPosition position) const;

private:
    std::string_view text_;
    std::vector<size_t> starts_;
};

// The UTF-16 column of the byte column bytes of line, and back.
long utf16_column(std::string_view line, size_t bytes);
size_t byte_column(std::string_view line, long utf16);

// Replaces the text between start and end with replacement.
void apply_change(std::string& text, TextPosition start, TextPosition end, const std::string& replacement);
