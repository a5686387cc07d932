// Texts, positions and URIs of the open documents.
#include "lsp/documents.h"

#include <cstdio>

#include "readers/layouts.h"

namespace {

// The bytes of a UTF-8 sequence that starts with lead.
size_t sequence_length(unsigned char lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

}  // namespace

std::string path_of_uri(const std::string& uri)
{
    constexpr std::string_view scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0)
        return {};
    std::string path;
    for (size_t i = scheme.size(); i < uri.size(); ++i) {
        int high = i + 2 < uri.size() ? hex_value(static_cast<uint8_t>(uri[i + 1])) : -1;
        int low = i + 2 < uri.size() ? hex_value(static_cast<uint8_t>(uri[i + 2])) : -1;
        if (uri[i] == '%' && high >= 0 && low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    // A Windows name comes as /C:/folder/file.
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':')
        path.erase(0, 1);
    return path;
}

std::string uri_of_path(const std::string& path)
{
    std::string uri = "file://";
    if (!path.empty() && path[0] != '/')
        uri += '/';
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (c == '\\') {
            uri += '/';
        } else if (plain) {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri;
}

LineIndex::LineIndex(std::string_view text) : text_(text)
{
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            starts_.push_back(i + 1);
    }
}

std::string_view LineIndex::line(long line) const
{
    if (line < 0 || static_cast<size_t>(line) >= starts_.size())
        return {};
    size_t start = starts_[static_cast<size_t>(line)];
    size_t end = static_cast<size_t>(line) + 1 < starts_.size() ? starts_[static_cast<size_t>(line) + 1] : text_.size();
    while (end > start && (text_[end - 1] == '\n' || text_[end - 1] == '\r'))
        --end;
    return text_.substr(start, end - start);
}

size_t LineIndex::offset(TextPosition position) const
{
    if (position.line < 0)
        return 0;
    if (static_cast<size_t>(position.line) >= starts_.size())
        return text_.size();
    std::string_view text = line(position.line);
    return starts_[static_cast<size_t>(position.line)] + byte_column(text, position.character);
}

long utf16_column(std::string_view line, size_t bytes)
{
    long units = 0;
    for (size_t i = 0; i < bytes && i < line.size();) {
        size_t length = sequence_length(static_cast<unsigned char>(line[i]));
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

size_t byte_column(std::string_view line, long utf16)
{
    size_t i = 0;
    long units = 0;
    while (i < line.size() && units < utf16) {
        size_t length = sequence_length(static_cast<unsigned char>(line[i]));
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return i < line.size() ? i : line.size();
}

void apply_change(std::string& text, TextPosition start, TextPosition end, const std::string& replacement)
{
    LineIndex index(text);
    size_t from = index.offset(start);
    size_t to = index.offset(end);
    if (to < from)
        to = from;
    text.replace(from, to - from, replacement);
}
