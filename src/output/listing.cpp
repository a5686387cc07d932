// The byte sink through which every emitted byte passes, and the layout
// of the listing lines.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "expr/expr.h"
#include "output/output.h"

namespace {

const char hex_digits[] = "0123456789ABCDEF";

bool listing_active() { return pass == 3 && opt_L && !opt_E; }

// The end of a listing line, put together here and written in one call:
// the blanks of the bytes the line does not fill, the tab, the comment
// mark, the source copy and the line end.
void write_source_text(bool comment, int fill_bytes = 0)
{
    char text[6 * 3 + 3 + line_buffer_size + 1];
    size_t n = static_cast<size_t>(fill_bytes) * 3;
    std::memset(text, ' ', n);
    text[n++] = '\t';
    if (comment) {
        text[n++] = ';';
        text[n++] = ';';
    }
    // The copy holds at most a line, so its terminator lies within it.
    size_t length = std::strlen(list_source_copy);
    std::memcpy(text + n, list_source_copy, length);
    n += length;
    text[n++] = '\n';
    // The program has a single thread: no lock is taken for the write.
    fwrite_unlocked(text, 1, n, listing_file);
    check_listing_io();
}

}  // namespace

void write_hex_byte(FILE* file, int b)
{
    putc_unlocked(hex_digits[(b >> 4) & 0xF], file);
    putc_unlocked(hex_digits[b & 0xF], file);
}

const char* address_text(int32_t v)
{
    static char text[8];
    uint8_t bytes[3] = {high_byte(v), mid_byte(v), low_byte(v)};
    for (int i = 0; i < 3; ++i) {
        text[2 * i] = hex_digits[bytes[i] >> 4];
        text[2 * i + 1] = hex_digits[bytes[i] & 0xF];
    }
    text[6] = 'h';
    text[7] = '\0';
    return text;
}

void list_line_start()
{
    write_hex_byte(listing_file, high_byte(loc));
    write_hex_byte(listing_file, mid_byte(loc));
    write_hex_byte(listing_file, low_byte(loc));
    putc_unlocked(' ', listing_file);
    check_listing_io();
    list_line_pending = 0;
    list_bytes_on_line = 0;
}

void emit_byte(int b)
{
    if (pass == 3) {
        if (listing_active()) {
            if (list_line_pending || list_bytes_on_line == 6)
                list_line_start();
            write_hex_byte(listing_file, b);
            putc_unlocked(' ', listing_file);
            check_listing_io();
            if (++list_bytes_on_line == 6) {
                // The sixth byte ends the listing line; continuation lines
                // carry no source text.
                write_source_text(false);
                list_source_copy[0] = '\0';
            }
        }
        if (opt_O)
            object_put_byte(static_cast<uint8_t>(b));
    }
    loc = static_cast<int32_t>(static_cast<uint32_t>(loc) + 1u);
}

void emit_bytes(uint8_t n, uint8_t b0, uint8_t b1, uint8_t b2)
{
    emit_byte(b0);
    if (n > 1)
        emit_byte(b1);
    if (n > 3)
        emit_byte(b2);
}

void list_flush_line()
{
    if (!listing_active())
        return;
    if (list_line_pending)
        list_line_start();
    if (list_bytes_on_line >= 6)
        return;
    int fill_bytes = 6 - list_bytes_on_line;
    list_bytes_on_line = 6;
    write_source_text(list_comment_mode != 0, fill_bytes);
}
