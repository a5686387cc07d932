// The object file writer: the head of the file before the code pass, every
// code byte of the code pass, and the end of the file after a successful run,
// in one of five layouts chosen by the -T letter.
#include <cstdio>

#include "driver/driver.h"
#include "expr/expr.h"
#include "output/output.h"

namespace {

// Bytes on one text line of the hexadecimal layouts H and Z.
constexpr int hex_line_bytes = 32;
// object_header offsets 5..10 hold the length and the origin.
constexpr int length_offset = 5;
constexpr int origin_offset = 8;
constexpr int header_size = sizeof object_header;
static_assert(header_size == 16);

// What object_type selects; every letter but the four below, 0 included,
// is the binary layout with the 16-byte header.
enum class Layout { binary,
                    hex,
                    qev,
                    wob,
                    binary_with_header };

Layout layout_of(char type)
{
    switch (type) {
    case 'B': return Layout::binary;
    case 'H': return Layout::hex;
    case 'Z': return Layout::qev;
    case 'F': return Layout::wob;
    default: return Layout::binary_with_header;
    }
}

// Low, middle and high byte of v at offset of object_header.
void store_three(int offset, int32_t v)
{
    object_header[offset] = low_byte(v);
    object_header[offset + 1] = mid_byte(v);
    object_header[offset + 2] = high_byte(v);
}

// The program has a single thread: bytes go out without the stream lock.
void put_raw(uint8_t b)
{
    put_byte(b, object_file);
    check_object_io();
}

void put_hex(uint8_t b)
{
    write_hex_byte(object_file, b);
    check_object_io();
}

void put_text(const char* text)
{
    std::fputs(text, object_file);
    check_object_io();
}

// Signed 32-bit sum and difference without overflow: values wrap modulo 2^32.
int32_t add_wrapping(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t subtract_wrapping(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

void write_hex_byte(FILE* file, int b)
{
    char digits[2];
    put_hex_digits<2>(digits, static_cast<uint8_t>(b));
    put_byte(digits[0], file);
    put_byte(digits[1], file);
}

void write_object_header()
{
    int32_t length = subtract_wrapping(loc, org_start);
    int32_t total = add_wrapping(length, header_size);
    store_three(length_offset, length);
    store_three(origin_offset, org_start);
    switch (layout_of(object_type)) {
    case Layout::binary:
        for (int i = length_offset; i < length_offset + 6; ++i)
            put_raw(object_header[i]);
        obj_bytes_on_line = 6;
        break;
    case Layout::hex:
        for (int i = length_offset; i < length_offset + 6; ++i)
            put_hex(object_header[i]);
        // The first line therefore takes 26 code bytes.
        obj_bytes_on_line = 6;
        break;
    case Layout::qev: {
        // Hex lines needed for total bytes, the gap of a forward ORG included.
        int32_t lines = subtract_wrapping(total, 1) / hex_line_bytes + 1;
        put_text("----- QEV FOR E500 [A.OUT]\n");
        std::fprintf(object_file, "---( %d lines )---\n", static_cast<int>(lines));
        check_object_io();
        obj_line_sum = 0;
        for (uint8_t b : object_header) {
            obj_line_sum = static_cast<uint8_t>(obj_line_sum + b);
            put_hex(b);
        }
        obj_bytes_on_line = header_size;
        break;
    }
    case Layout::wob:
        // Preamble: 01h, total least significant byte first, 01h.
        put_raw(0x01);
        put_raw(low_byte(total));
        put_raw(mid_byte(total));
        put_raw(high_byte(total));
        put_raw(0x01);
        for (uint8_t b : object_header)
            put_raw(b);
        break;
    case Layout::binary_with_header:
        for (uint8_t b : object_header)
            put_raw(b);
        break;
    }
}

void object_put_byte(uint8_t b)
{
    Layout layout = layout_of(object_type);
    if (layout != Layout::hex && layout != Layout::qev) {
        put_raw(b);
        return;
    }
    if (layout == Layout::qev)
        obj_line_sum = static_cast<uint8_t>(obj_line_sum + b);
    write_hex_byte(object_file, b);
    if (++obj_bytes_on_line == hex_line_bytes) {
        if (layout == Layout::qev) {
            write_hex_byte(object_file, obj_line_sum);
            obj_line_sum = 0;
        }
        put_byte('\n', object_file);
        obj_bytes_on_line = 0;
    }
    check_object_io();
}

void write_object_trailer()
{
    Layout layout = layout_of(object_type);
    if (layout != Layout::hex && layout != Layout::qev)
        return;
    // A line already ended by the last code byte gets nothing more; the
    // "00" fills of a short line add nothing to its sum.
    if (obj_bytes_on_line != 0) {
        for (int i = obj_bytes_on_line; i < hex_line_bytes; ++i)
            put_text("00");
        if (layout == Layout::qev)
            put_hex(obj_line_sum);
        put_text("\n");
    }
    if (layout == Layout::qev)
        put_text("( end of line )\n");
}
