// The object file writer: the head of the file before the code pass, every
// code byte of the code pass, and the end of the file after a successful run,
// in one of the layouts chosen by the -T letter: the five of the E500 tools,
// and Intel HEX and Motorola S-records, which give each byte its address.
// The table of the layouts stands here, after the writers of its rows.
#include <cstdio>
#include <cstring>

#include "report/report.h"
#include "expr/expr.h"
#include "output/layouts.h"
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
void flush_record(ObjectLayout layout)
{
    if (obj_bytes_on_line == 0)
        return;
    size_t size = static_cast<size_t>(obj_bytes_on_line);
    obj_bytes_on_line = 0;
    if (layout == ObjectLayout::srecord) {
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
void record_byte(ObjectLayout layout, uint32_t address, uint8_t b)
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
int32_t add_wrapping(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t subtract_wrapping(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// ---------------------------------------------------------------- the writers of the layouts

// The binary layouts: a head, then every code byte as it is.
void raw_byte(uint8_t b, int32_t) { put_raw(b); }

void head_with_header(int32_t)
{
    for (uint8_t b : object_header)
        put_raw(b);
}

void head_binary(int32_t)
{
    for (int i = length_offset; i < length_offset + 6; ++i)
        put_raw(object_header[i]);
    obj_bytes_on_line = 6;
}

void head_wob(int32_t total)
{
    // Preamble: 01h, total least significant byte first, 01h.
    put_raw(0x01);
    put_raw(low_byte(total));
    put_raw(mid_byte(total));
    put_raw(high_byte(total));
    put_raw(0x01);
    for (uint8_t b : object_header)
        put_raw(b);
}

// The binary layouts end with their last code byte.
void end_binary() {}

// The hexadecimal layouts: lines of 32 bytes as hexadecimal digits, which
// in QEV end with the sum of their bytes.
void head_hex(int32_t)
{
    for (int i = length_offset; i < length_offset + 6; ++i)
        put_hex(object_header[i]);
    // The first line therefore takes 26 code bytes.
    obj_bytes_on_line = 6;
}

void head_qev(int32_t total)
{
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
}

template <bool line_sums>
void hex_line_byte(uint8_t b, int32_t)
{
    if (line_sums)
        obj_line_sum = static_cast<uint8_t>(obj_line_sum + b);
    write_hex_byte(object_file, b);
    if (++obj_bytes_on_line == hex_line_bytes) {
        if (line_sums) {
            write_hex_byte(object_file, obj_line_sum);
            obj_line_sum = 0;
        }
        put_byte('\n', object_file);
        obj_bytes_on_line = 0;
    }
    check_object_io();
}

template <bool line_sums>
void end_hex_lines()
{
    // A line already ended by the last code byte gets nothing more; the
    // "00" fills of a short line add nothing to its sum.
    if (obj_bytes_on_line != 0) {
        for (int i = obj_bytes_on_line; i < hex_line_bytes; ++i)
            put_text("00");
        if (line_sums)
            put_hex(obj_line_sum);
        put_text("\n");
    }
    if (line_sums)
        put_text("( end of line )\n");
}

// The address layouts: records that give each byte the address it stands
// at.
void head_intel_hex(int32_t)
{
    obj_bytes_on_line = 0;
    obj_upper_address = 0;
}

void intel_hex_byte(uint8_t b, int32_t at) { record_byte(ObjectLayout::intel_hex, shown_address(at), b); }

void end_intel_hex()
{
    flush_record(ObjectLayout::intel_hex);
    put_intel_record(intel_end, 0, nullptr, 0);
}

void head_srecords(int32_t)
{
    // A header record without text.
    obj_bytes_on_line = 0;
    put_s_record("S0", 0, 2, nullptr, 0);
}

void srecord_byte(uint8_t b, int32_t at) { record_byte(ObjectLayout::srecord, shown_address(at), b); }

void end_srecords()
{
    // The end record gives the first ORG as the entry address.
    flush_record(ObjectLayout::srecord);
    put_s_record("S8", shown_address(org_start), 3, nullptr, 0);
}

// The writer of the layout of the run, taken from its row by
// write_object_header, which runs before the code pass, rather than for
// every byte.
const LayoutWriter* code_writer = nullptr;

}  // namespace

// ---------------------------------------------------------------- the table of the layouts

constexpr LayoutRow object_layouts[object_layout_count] = {
    // clang-format off
    {ObjectLayout::header,    '\0', "header",      "Binary format w/header",   5, {head_with_header, raw_byte,             end_binary,           true}},
    {ObjectLayout::binary,    'B',  "binary",      "Binary format",            2, {head_binary,      raw_byte,             end_binary,           true}},
    {ObjectLayout::hex,       'H',  "hexadecimal", "Hexadecimal format",       3, {head_hex,         hex_line_byte<false>, end_hex_lines<false>, false}},
    {ObjectLayout::qev,       'Z',  "QEV",         "QEV format",               1, {head_qev,         hex_line_byte<true>,  end_hex_lines<true>,  false}},
    {ObjectLayout::wob,       'F',  "WOB",         "WOB format",               4, {head_wob,         raw_byte,             end_binary,           true}},
    {ObjectLayout::intel_hex, 'I',  "Intel HEX",   "Intel HEX format",         0, {head_intel_hex,   intel_hex_byte,       end_intel_hex,        false}},
    {ObjectLayout::srecord,   'S',  "S-records",   "Motorola S-record format", 0, {head_srecords,    srecord_byte,         end_srecords,         false}},
    // clang-format on
};

namespace {

// Every row is there, in ObjectLayout order; one layout has no letter, the
// header layout that reset_options starts with, and no two share one. (A
// row without its writer or a column of it is refused by the warning of
// missing initializers; the addresses of the writers are no constants that
// every compiler compares.)
constexpr bool layout_rows_complete()
{
    int without_letter = 0;
    for (int i = 0; i < object_layout_count; ++i) {
        const LayoutRow& row = object_layouts[i];
        if (static_cast<int>(row.layout) != i || row.name == nullptr || row.help == nullptr)
            return false;
        if (row.letter == '\0' && row.layout != ObjectLayout::header)
            return false;
        without_letter += row.letter == '\0';
        for (int k = 0; k < i; ++k)
            if (row.letter == object_layouts[k].letter && row.letter != '\0')
                return false;
    }
    return without_letter == 1;
}
static_assert(layout_rows_complete(), "a row for every ObjectLayout, in order");

}  // namespace

ObjectLayout layout_of_letter(char letter)
{
    ObjectLayout chosen = ObjectLayout::header;
    for (const LayoutRow& row : object_layouts) {
        if (row.letter == letter)
            return row.layout;
        if (row.letter == '\0')
            chosen = row.layout;
    }
    return chosen;
}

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
    code_writer = &layout_row(object_layout).writer;
    code_writer->head(total);
}

void object_put_byte(uint8_t b, int32_t at)
{
    if (code_writer->bytes_as_they_are) {
        put_byte(b, object_file);
        check_object_io();
        return;
    }
    code_writer->byte(b, at);
}

void object_put_bytes(const uint8_t* bytes, int count)
{
    if (code_writer->bytes_as_they_are) {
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
        code_writer->byte(bytes[i], static_cast<int32_t>(static_cast<uint32_t>(loc) + static_cast<uint32_t>(i)));
}

void write_object_trailer() { code_writer->end(); }
