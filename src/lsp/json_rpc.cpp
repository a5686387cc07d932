// Reading and writing the framed messages.
#include "lsp/json_rpc.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// The most bytes one body may claim: a larger length is taken as a broken
// header rather than read.
constexpr unsigned long long most_body_bytes = 1ULL << 30;

// One header line without its line end; false at the end of the stream.
bool read_header_line(FILE* in, std::string& line)
{
    line.clear();
    for (;;) {
        int c = std::fgetc(in);
        if (c == EOF)
            return !line.empty();
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool names_content_length(const std::string& line, size_t colon)
{
    static constexpr char name[] = "content-length";
    if (colon != sizeof name - 1)
        return false;
    for (size_t i = 0; i < colon; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    return true;
}

}  // namespace

FrameResult read_frame(FILE* in, std::string& body)
{
    std::string line;
    bool have_length = false;
    bool broken = false;
    unsigned long long length = 0;
    bool any_line = false;
    for (;;) {
        if (!read_header_line(in, line))
            return FrameResult::end;
        if (line.empty()) {
            // Blank lines before a header are no header.
            if (!any_line)
                continue;
            break;
        }
        any_line = true;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            broken = true;
            continue;
        }
        if (!names_content_length(line, colon))
            continue;
        const char* value = line.c_str() + colon + 1;
        while (*value == ' ' || *value == '\t')
            ++value;
        char* end = nullptr;
        length = std::strtoull(value, &end, 10);
        while (end != nullptr && (*end == ' ' || *end == '\t'))
            ++end;
        have_length = end != value && end != nullptr && *end == '\0' && length <= most_body_bytes;
        if (!have_length)
            broken = true;
    }
    if (broken || !have_length)
        return FrameResult::bad_header;
    body.resize(static_cast<size_t>(length));
    size_t got = length > 0 ? std::fread(body.data(), 1, body.size(), in) : 0;
    if (got != body.size())
        return FrameResult::end;
    return FrameResult::message;
}

std::string frame(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
