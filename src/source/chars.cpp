// The character tables and the field scanners that cut a line into fields.
#include <cstdio>
#include <cstring>

#include "source/source.h"

void init_char_tables()
{
    std::memset(op_precedence, 0, sizeof op_precedence);
    std::memset(separator_class, 0, sizeof separator_class);
    std::memset(label_char_class, 0, sizeof label_char_class);
    std::memset(ident_char_class, 0, sizeof ident_char_class);

    // 'S' is the bottom mark of the operator stack, '(' an open parenthesis.
    op_precedence['S'] = 1;
    op_precedence['('] = 2;
    op_precedence['|'] = 3;
    op_precedence['&'] = 4;
    op_precedence['%'] = 5;
    op_precedence['+'] = 6;
    op_precedence['-'] = 6;
    op_precedence['*'] = 7;
    op_precedence['/'] = 7;

    separator_class[' '] = 1;
    separator_class['\t'] = 1;
    separator_class[';'] = 1;
    separator_class[static_cast<unsigned char>(end_marker)] = 1;

    for (int c = 'A'; c <= 'Z'; ++c)
        ident_char_class[c] = 1;
    for (int c = '0'; c <= '9'; ++c)
        ident_char_class[c] = 1;
    ident_char_class['_'] = 1;
    std::memcpy(label_char_class, ident_char_class, sizeof label_char_class);
    ident_char_class['.'] = 1;
    ident_char_class['!'] = 1;
}

template <bool upper>
static void scan_field(int& col, char* out)
{
    int n = 0;
    for (;;) {
        char c = line[col - 1];
        if (c == ',' || c == ';' || c == end_marker || c == '\0')
            break;
        if (c == '\'') {
            // A quoted run keeps its case and its commas and semicolons.
            out[n++] = c;
            ++col;
            while (line[col - 1] != '\'' && line[col - 1] != end_marker && line[col - 1] != '\0') {
                out[n++] = line[col - 1];
                ++col;
            }
            if (line[col - 1] == '\'') {
                out[n++] = '\'';
                ++col;
                continue;
            }
            // Not closed: the end marker ends the field as its last character.
            out[n++] = end_marker;
            break;
        }
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        out[n++] = c;
        ++col;
    }
    out[n] = '\0';
}

void next_field_upper(int& col, char* out) { scan_field<true>(col, out); }
void next_field(int& col, char* out) { scan_field<false>(col, out); }

void trim(char* s)
{
    if (*s == '\0')
        return;
    char* start = s;
    while (*start == ' ' || *start == '\t')
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t'))
        --length;
    // Most texts have no leading blank: then only the end moves.
    if (start != s)
        std::memmove(s, start, length);
    s[length] = '\0';
}

int matching_paren(const char* s)
{
    int depth = 2;
    int last = 0;
    size_t length = std::strlen(s);
    for (size_t i = 1; i < length; ++i) {
        if (s[i] == '\'') {
            ++i;
            while (i < length && s[i] != '\'')
                ++i;
        } else if (s[i] == '(') {
            ++depth;
        } else if (s[i] == ')') {
            last = static_cast<int>(i) + 1;
            if (--depth == 1)
                break;
        }
    }
    return depth == 1 ? last : 0;
}

int read_piece(FILE* file, char* buf)
{
    // The library reads up to the line feed at once. The bytes past what it
    // stores are set to a non-zero value first, so that its terminator can
    // be told from a NUL byte of the text: it is the last NUL.
    std::memset(buf, 0x7F, max_line_length + 1);
    if (std::fgets(buf, max_line_length + 1, file) == nullptr) {
        buf[0] = '\0';
        return -1;
    }
    int n = static_cast<int>(std::strlen(buf));
    if (n == 0 || buf[n - 1] != '\n') {
        // A NUL byte in the text, or a piece that ended without a line feed.
        n = max_line_length;
        while (buf[n] != '\0')
            --n;
    }
    // A carriage return before a line feed belongs to the line end and
    // takes no place in the piece, as on hosts that translate line ends.
    if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
        buf[n - 2] = '\n';
        buf[--n] = '\0';
    } else if (n == max_line_length && buf[n - 1] == '\r') {
        // The piece is full; the line feed that may follow still belongs
        // to its carriage return.
        int after = getc_unlocked(file);
        if (after == '\n')
            buf[n - 1] = '\n';
        else if (after != EOF)
            std::ungetc(after, file);
    }
    return n;
}

void strip_line_end(char* buf, int len)
{
    if (len > 0 && buf[len - 1] == '\n')
        buf[len - 1] = '\0';
}
