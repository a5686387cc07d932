// The object file writer: the head of the file before the code pass, every
// code byte of the code pass, and the end of the file after a successful run,
// in one of the layouts chosen by the -T letter: the five of the E500 tools,
// and Intel HEX and Motorola S-records, which give each byte its address.
#include <cstdio>
#include <cstring>

#include "report/report.h"
#include "expr/expr.h"
#include "output/output.h"
#include "platform/platform.h"

namespace {

// Bytes on one text line of the hexadecimal layouts H and Z.
constexpr int hex_line_bytes = 32;
// object_header offsets 5..10 hold the length and the origin.
constexpr int length_offset = 5;
constexpr int origin_offset = 8;
constexpr int header_size = sizeof object_header;
static_assert(header_size == 16);

// What object_type selects; every letter but the six below, 0 included,
// is the binary layout with the 16-byte header.
enum class Layout { binary,
                    hex,
                    qev,
                    wob,
                    intel_hex,
                    s_records,
                    binary_with_header };

Layout layout_of(char type)
{
    switch (type) {
    case 'B': return Layout::binary;
    case 'H': return Layout::hex;
    case 'Z': return Layout::qev;
    case 'F': return Layout::wob;
    case 'I': return Layout::intel_hex;
    case 'S': return Layout::s_records;
    default: return Layout::binary_with_header;
    }
}

// The layout of the code bytes, worked out once by write_object_header,
// which runs before the code pass, rather than for every byte, and whether
// it puts each byte as it is.
Layout code_layout = Layout::binary_with_header;
bool plain_code_bytes = true;

bool is_address_layout(Layout layout) { return layout == Layout::intel_hex || layout == Layout::s_records; }

// The record types of Intel HEX that the writer uses.
enum IntelRecord : uint8_t { intel_data = 0x00,
                             intel_end = 0x01,
                             intel_linear_address = 0x04 };

// The addresses that the address layouts give: 24 bits, as the listing
// shows them.
constexpr uint32_t address_mask = 0xFFFFFF;
constexpr uint32_t segment_size = 0x10000;

// The longest record: a mark, the count, a four-byte address, a type, 16
// data bytes and the checksum, as hexadecimal digits, and the line end.
constexpr size_t record_room = 2 + 2 * (1 + 4 + 1 + obj_record_bytes + 1) + 1;

// Writes one record line: mark, then the bytes of body as hexadecimal
// digits, then their checksum, then the line end. Intel HEX sums every
// byte and takes the two's complement; S-records take the ones'
// complement.
void put_record(const char* mark, const uint8_t* body, size_t size, bool ones_complement)
{
    char text[record_room];
    size_t n = std::strlen(mark);
    std::memcpy(text, mark, n);
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum = static_cast<uint8_t>(sum + body[i]);
        put_hex_digits<2>(text + n, body[i]);
        n += 2;
    }
    put_hex_digits<2>(text + n, static_cast<uint8_t>(ones_complement ? ~sum : -sum));
    n += 2;
    text[n++] = '\n';
    write_bytes(text, n, object_file);
    check_object_io();
}

void put_intel_record(IntelRecord type, uint16_t offset, const uint8_t* data, size_t size)
{
    uint8_t body[4 + obj_record_bytes];
    body[0] = static_cast<uint8_t>(size);
    body[1] = static_cast<uint8_t>(offset >> 8);
    body[2] = static_cast<uint8_t>(offset);
    body[3] = type;
    if (size > 0)
        std::memcpy(body + 4, data, size);
    put_record(":", body, 4 + size, false);
}

// An S-record with a 16-bit (S0) or 24-bit (S2, S8) address.
void put_s_record(const char* mark, uint32_t address, int address_bytes, const uint8_t* data, size_t size)
{
    uint8_t body[1 + 3 + obj_record_bytes];
    body[0] = static_cast<uint8_t>(address_bytes + size + 1);
    for (int i = 0; i < address_bytes; ++i)
        body[1 + i] = static_cast<uint8_t>(address >> (8 * (address_bytes - 1 - i)));
    if (size > 0)
        std::memcpy(body + 1 + address_bytes, data, size);
    put_record(mark, body, static_cast<size_t>(1 + address_bytes) + size, true);
}

// Writes the data record being built, if it holds any bytes. Intel HEX
// gives the upper 16 bits of its address first when they are not those
// of the last extended address record (0 at the start).
void flush_record(Layout layout)
{
    if (obj_bytes_on_line == 0)
        return;
    size_t size = static_cast<size_t>(obj_bytes_on_line);
    obj_bytes_on_line = 0;
    if (layout == Layout::s_records) {
        put_s_record("S2", obj_record_address, 3, obj_record, size);
        return;
    }
    uint32_t upper = obj_record_address >> 16;
    if (upper != obj_upper_address) {
        uint8_t bytes[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
        put_intel_record(intel_linear_address, 0, bytes, 2);
        obj_upper_address = upper;
    }
    put_intel_record(intel_data, static_cast<uint16_t>(obj_record_address), obj_record, size);
}

// Adds b at address to the record being built; a full record, a gap in
// the addresses or the start of a new 64K segment begins a new one.
void record_byte(Layout layout, uint32_t address, uint8_t b)
{
    if (obj_bytes_on_line > 0) {
        uint32_t next = (obj_record_address + static_cast<uint32_t>(obj_bytes_on_line)) & address_mask;
        if (obj_bytes_on_line == obj_record_bytes || address != next || address % segment_size == 0)
            flush_record(layout);
    }
    if (obj_bytes_on_line == 0)
        obj_record_address = address;
    obj_record[obj_bytes_on_line++] = b;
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
// A code byte that stands at address at, in a layout that gives its
// address or writes it as hexadecimal digits.
[[gnu::noinline]] void put_coded_byte(Layout layout, int32_t at, uint8_t b)
{
    if (is_address_layout(layout)) {
        record_byte(layout, shown_address(at), b);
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
    code_layout = layout_of(object_type);
    plain_code_bytes = code_layout == Layout::binary_with_header || code_layout == Layout::binary || code_layout == Layout::wob;
    switch (code_layout) {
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
    case Layout::intel_hex:
        obj_bytes_on_line = 0;
        obj_upper_address = 0;
        break;
    case Layout::s_records:
        // A header record without text.
        obj_bytes_on_line = 0;
        put_s_record("S0", 0, 2, nullptr, 0);
        break;
    case Layout::binary_with_header:
        for (uint8_t b : object_header)
            put_raw(b);
        break;
    }
}

void object_put_byte(uint8_t b, int32_t at)
{
    if (plain_code_bytes) {
        put_byte(b, object_file);
        check_object_io();
        return;
    }
    put_coded_byte(code_layout, at, b);
}

void object_put_bytes(const uint8_t* bytes, int count)
{
    if (plain_code_bytes) {
        // The stream is the object file, which is open while code bytes
        // come.
        FILE* file = object_file;
        for (int i = 0; i < count; ++i) {
            put_byte(bytes[i], file);
            if (stream_failed(file))
                output_io_error(false);
        }
        return;
    }
    // The first byte stands at the location counter, which moves past
    // them all after this call.
    for (int i = 0; i < count; ++i)
        put_coded_byte(code_layout, static_cast<int32_t>(static_cast<uint32_t>(loc) + static_cast<uint32_t>(i)), bytes[i]);
}

void write_object_trailer()
{
    Layout layout = layout_of(object_type);
    if (layout == Layout::intel_hex) {
        flush_record(layout);
        put_intel_record(intel_end, 0, nullptr, 0);
        return;
    }
    if (layout == Layout::s_records) {
        // The end record gives the first ORG as the entry address.
        flush_record(layout);
        put_s_record("S8", shown_address(org_start), 3, nullptr, 0);
        return;
    }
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
