// The byte sink through which every emitted byte passes, and the layout
// of the listing lines.
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "expr/expr.h"
#include "output/output.h"

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

// The two upper-case hexadecimal digits of every byte, for the listing
// lines, which show each address and code byte so.
struct HexPairs {
    char of[256][2];
};
constexpr HexPairs make_hex_pairs()
{
    HexPairs t{};
    for (int b = 0; b < 256; ++b) {
        t.of[b][0] = hex_digits[b >> 4];
        t.of[b][1] = hex_digits[b & 0xF];
    }
    return t;
}
constexpr HexPairs hex_pairs = make_hex_pairs();
static_assert(hex_pairs.of[0xA5][0] == 'A' && hex_pairs.of[0xA5][1] == '5');

// Puts the two digits of the low byte of b at out.
void put_hex_pair(char* out, int b)
{
    std::memcpy(out, hex_pairs.of[b & 0xFF], 2);
}

bool listing_active() { return pass == Pass::code && opt_L && !opt_E; }

// The end of a listing line, put together where its address and bytes
// stand and written with them in one call: the blanks of the bytes the
// line does not fill, the tab, the comment mark, the source copy and the
// line end.
void write_source_text(bool comment, int fill_bytes = 0)
{
    char* text = list_pending_text;
    size_t n = static_cast<size_t>(list_pending_length);
    list_pending_length = 0;
    // At most six bytes' blanks: the room for all of them is filled, which
    // takes a few fixed stores, and n steps over those the line needs.
    constexpr size_t max_fill = 6 * 3;
    std::memset(text + n, ' ', max_fill);
    n += static_cast<size_t>(fill_bytes) * 3;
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

void pending_hex_byte(int b)
{
    put_hex_pair(list_pending_text + list_pending_length, b);
    list_pending_text[list_pending_length + 2] = ' ';
    list_pending_length += 3;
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

void list_write_pending()
{
    if (list_pending_length == 0 || listing_file == nullptr)
        return;
    fwrite_unlocked(list_pending_text, 1, static_cast<size_t>(list_pending_length), listing_file);
    list_pending_length = 0;
}

void list_line_start()
{
    // A line restarted before its end keeps what it had; the room for one
    // more address and six bytes is made by writing that out first.
    if (list_pending_length > list_pending_size - 32) {
        list_write_pending();
        check_listing_io();
    }
    // The address: its three bytes and a blank.
    char* out = list_pending_text + list_pending_length;
    put_hex_pair(out, high_byte(loc));
    put_hex_pair(out + 2, mid_byte(loc));
    put_hex_pair(out + 4, low_byte(loc));
    out[6] = ' ';
    list_pending_length += 7;
    list_line_pending = 0;
    list_bytes_on_line = 0;
}

void emit_byte(int b)
{
    if (pass == Pass::code) {
        if (listing_active()) {
            if (list_line_pending || list_bytes_on_line == 6)
                list_line_start();
            pending_hex_byte(b);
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
