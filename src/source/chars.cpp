// The character tables and the field scanners that cut a line into fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "report/report.h"
#include "source/source.h"
#include "source/text.h"

void init_char_tables()
{
    std::memset(label_char_class, 0, sizeof label_char_class);
    std::memset(ident_char_class, 0, sizeof ident_char_class);

    for (int c = 'A'; c <= 'Z'; ++c)
        ident_char_class[c] = 1;
    for (int c = '0'; c <= '9'; ++c)
        ident_char_class[c] = 1;
    ident_char_class[static_cast<unsigned char>('_')] = 1;
    std::memcpy(label_char_class, ident_char_class, sizeof label_char_class);
    ident_char_class[static_cast<unsigned char>('.')] = 1;
    ident_char_class[static_cast<unsigned char>('!')] = 1;
}

uint32_t name_hash(const char* name, size_t length)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(name[i]);
        h *= 16777619u;
    }
    return h;
}

namespace {

// What the field scanners copy for each character: the character itself,
// a..z in upper case in the upper-case table, and 0 for the characters
// that need a decision: the field ends ',', ';', the end marker and NUL,
// and the quote that opens a quoted run.
struct FieldCopy {
    char of[256];
};

constexpr FieldCopy make_field_copy(bool upper)
{
    FieldCopy t{};
    for (int c = 0; c < 256; ++c)
        t.of[c] = upper ? upper_case(static_cast<char>(c)) : static_cast<char>(c);
    for (char c : {',', ';', end_marker, '\'', '\0'})
        t.of[static_cast<unsigned char>(c)] = 0;
    return t;
}
constexpr FieldCopy field_copy_upper = make_field_copy(true);
constexpr FieldCopy field_copy_plain = make_field_copy(false);
static_assert(field_copy_upper.of[static_cast<unsigned char>('q')] == 'Q' &&
              field_copy_plain.of[static_cast<unsigned char>('q')] == 'q' &&
              field_copy_upper.of[static_cast<unsigned char>('\'')] == 0);

}  // namespace

template <bool upper, bool trimmed = false>
static size_t scan_field(int& col, char* out)
{
    const FieldCopy& copy = upper ? field_copy_upper : field_copy_plain;
    const char* p = line + (col - 1);
    if (trimmed)
        while (is_blank(*p))
            ++p;
    char* o = out;
    for (;;) {
        char c = copy.of[static_cast<unsigned char>(*p)];
        if (c != 0) {
            *o++ = c;
            ++p;
        } else if (*p == '\'') {
            // A quoted run keeps its case and its commas and semicolons.
            *o++ = *p++;
            while (*p != '\'' && *p != end_marker && *p != '\0')
                *o++ = *p++;
            if (*p != '\'') {
                // Not closed: the end marker ends the field as its last character.
                *o++ = end_marker;
                break;
            }
            *o++ = *p++;
        } else {
            break;
        }
    }
    if (trimmed)
        while (o > out && is_blank(o[-1]))
            --o;
    *o = '\0';
    col = static_cast<int>(p - line) + 1;
    return static_cast<size_t>(o - out);
}

void next_field_upper(int& col, char* out) { scan_field<true>(col, out); }
void next_field(int& col, char* out) { scan_field<false>(col, out); }
size_t next_field_upper_trimmed(int& col, char* out) { return scan_field<true, true>(col, out); }

int matching_paren(const char* s) { return matching_paren(s, std::strlen(s)); }

int matching_paren(const char* s, size_t length)
{
    int depth = 2;
    int last = 0;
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

namespace {

// A piece may take one byte more than its length from the file: the line
// feed of a carriage return in its last place.
constexpr size_t piece_window = max_line_length + 1;

// Cuts the next piece from the bytes text[0..available), which are all
// that is left of the file when at_end, or else at least piece_window
// bytes or up to a line feed. Stores it in buf as read_source_piece
// describes and returns its length, or -1 when nothing is left; taken is
// the number of bytes it used up.
int cut_piece(const char* text, size_t available, bool at_end, char* buf, size_t& taken)
{
    taken = 0;
    if (available == 0 && at_end) {
        buf[0] = '\0';
        return -1;
    }
    size_t window = available < piece_window ? available : piece_window;
    const char* feed = static_cast<const char*>(std::memchr(text, '\n', window));
    size_t n;
    if (feed != nullptr && static_cast<size_t>(feed - text) < static_cast<size_t>(max_line_length)) {
        // The line ends within the piece.
        n = static_cast<size_t>(feed - text) + 1;
        taken = n;
    } else if (feed != nullptr && text[max_line_length - 1] == '\r') {
        // The line feed right after a full piece, behind its carriage return.
        n = max_line_length + 1;
        taken = n;
    } else {
        n = window < static_cast<size_t>(max_line_length) ? window : max_line_length;
        taken = n;
    }
    std::memcpy(buf, text, n);
    // A carriage return before a line feed belongs to the line end and
    // takes no place in the piece, as on hosts that translate line ends.
    if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
        buf[n - 2] = '\n';
        --n;
    }
    buf[n] = '\0';
    return static_cast<int>(n);
}

// Bytes a source file reads ahead at a time.
constexpr size_t source_buffer_size = 1 << 16;
static_assert(source_buffer_size > piece_window);

}  // namespace

int read_source_piece(SourceFile* file, char* buf)
{
    bool first_piece = file->buffer == nullptr;
    if (first_piece) {
        // The byte after the buffer is room for the NUL that bounds the
        // scan of take_whole_line.
        file->buffer = static_cast<char*>(std::malloc(source_buffer_size + 1));
        if (file->buffer == nullptr)
            out_of_memory();
        file->buffer_start = file->buffer_end = 0;
        file->buffer_at_end = false;
    }
    size_t available = file->buffer_end - file->buffer_start;
    if (available < piece_window && !file->buffer_at_end) {
        std::memmove(file->buffer, file->buffer + file->buffer_start, available);
        file->buffer_start = 0;
        size_t wanted = source_buffer_size - available;
        size_t got = std::fread(file->buffer + available, 1, wanted, file->file);
        if (got < wanted)
            file->buffer_at_end = true;
        file->buffer_end = available + got;
        available += got;
    }
    // An editor's UTF-8 byte-order mark at the start of a file is no text
    // of its first line.
    if (first_piece && available >= 3 && std::memcmp(file->buffer, "\xEF\xBB\xBF", 3) == 0) {
        file->buffer_start = 3;
        available -= 3;
    }
    size_t taken = 0;
    int n = cut_piece(file->buffer + file->buffer_start, available, file->buffer_at_end, buf, taken);
    file->buffer_start += taken;
    return n;
}

void watch_line_read(size_t length)
{
    if (show_count)
        std::fprintf(console, "    %ld\r", total_lines);
    if (!warn_extra)
        return;
    bool cut = std::memchr(line, end_marker, length) != nullptr;
    if (cur_file != nullptr) {
        cut = cut || cur_file->nul_in_line;
        cur_file->nul_in_line = false;
    }
    if (cut)
        note_extra_warning(ErrorCode::byte_ends_line);
}

bool drop_rest_of_line(SourceFile* file)
{
    // The piece has taken its line feed (after a carriage return) when
    // the line ended with it.
    if (file->buffer_start > 0 && file->buffer[file->buffer_start - 1] == '\n')
        return false;
    bool dropped = false;
    char rest[line_buffer_size];
    for (int n; (n = read_source_piece(file, rest)) >= 0;) {
        if (rest[n - 1] == '\n')
            return dropped || n > 1;
        dropped = true;
    }
    return dropped;
}

void strip_line_end(char* buf, int len)
{
    if (len > 0 && buf[len - 1] == '\n')
        buf[len - 1] = '\0';
}

namespace {

// With -X: the warning of the line of file being read, whose text a NUL
// cut to nothing: the line loop skips it as empty, so it is reported at
// once, with the number the line gets when it is counted.
[[gnu::cold]] void report_cut_empty_line(SourceFile* file)
{
    file->nul_in_line = false;
    if (file != cur_file || extra_warning != ErrorCode::none)
        return;
    note_extra_warning(ErrorCode::byte_ends_line);
    if (extra_warning == ErrorCode::none)
        return;
    extra_warning_line = file->line_count + 1;
    report_extra_warning();
}

// The common case of read_source_text: a line feed within the next piece
// of the buffer, and no NUL before it. Puts the line's text into buf,
// followed by the two NULs that the piece's line feed and terminator
// become, sets text_length and returns true; returns false, having taken
// nothing, in every other case.
bool take_whole_line(SourceFile* file, char* buf, int& text_length)
{
    if (file->buffer_end - file->buffer_start < piece_window)
        return false;
    char* text = file->buffer + file->buffer_start;
    // One scan finds the line feed or a NUL, whichever comes first; a NUL
    // after the window bounds it.
    char kept = text[piece_window];
    text[piece_window] = '\0';
    const char* stop = find_char_or_end(text, '\n');
    text[piece_window] = kept;
    size_t feed = static_cast<size_t>(stop - text);
    if (*stop != '\n' || feed >= static_cast<size_t>(max_line_length))
        return false;
    // A carriage return before the line feed is part of the line end.
    size_t length = feed > 0 && text[feed - 1] == '\r' ? feed - 1 : feed;
    // The buffer holds a piece window from text, and buf a whole line.
    static_assert(short_text <= piece_window && short_text <= static_cast<size_t>(line_buffer_size));
    copy_line_text(buf, text, length);
    buf[length] = '\0';
    buf[length + 1] = '\0';
    file->buffer_start += feed + 1;
    text_length = static_cast<int>(length);
    return true;
}

}  // namespace

int read_source_text(SourceFile* file, char* buf)
{
    int text_length = 0;
    if (take_whole_line(file, buf, text_length))
        return text_length;
    int length = read_source_piece(file, buf);
    if (length < 0)
        return -1;
    bool feed = buf[length - 1] == '\n';
    strip_line_end(buf, length);
    int text = static_cast<int>(std::strlen(buf));
    if (text < length - (feed ? 1 : 0)) {
        file->nul_in_line = true;
        if (text == 0 && warn_extra)
            report_cut_empty_line(file);
    }
    return text;
}
