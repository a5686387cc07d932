// The byte sink through which every emitted byte passes, and the listing
// lines, written in the columns of listing_columns.
#include <cstdio>
#include <cstring>

#include "output/output.h"
#include "report/report.h"
#include "source/text.h"

namespace {

constexpr const ListingColumns& columns = listing_columns;

// The end of a listing line, put together where its address and bytes
// stand and written with them in one call: the blanks of the bytes the
// line does not fill, the tab, the comment mark, the source copy and the
// line end.
void write_source_text(bool comment, int fill_bytes = 0)
{
    char* text = list_pending_text;
    size_t n = static_cast<size_t>(list_pending_length);
    list_pending_length = 0;
    // The blanks of a whole line's bytes are laid down, and n steps over
    // those of the bytes the line lacks.
    constexpr size_t byte_width = static_cast<size_t>(columns.byte_width);
    std::memset(text + n, ' ', byte_width * static_cast<size_t>(columns.bytes_per_line));
    n += static_cast<size_t>(fill_bytes) * byte_width;
    text[n++] = columns.source_tab;
    if (comment) {
        constexpr size_t mark_length = sizeof columns.comment_mark - 1;
        std::memcpy(text + n, columns.comment_mark, mark_length);
        n += mark_length;
    }
    copy_line_text(text + n, list_source_copy, list_source_length);
    n += list_source_length;
    text[n++] = '\n';
    if (listing_line_sink != nullptr)
        listing_line_sink(text, n);
    // The program has a single thread: no lock is taken for the write.
    write_bytes(text, n, listing_file);
    check_listing_io();
}

[[gnu::always_inline]] inline void pending_hex_byte(int b)
{
    char* out = list_pending_text + list_pending_length;
    put_hex_digits<2>(out, static_cast<uint8_t>(b));
    std::memset(out + 2, ' ', columns.byte_width - 2);
    list_pending_length += columns.byte_width;
}

// A line of a branch not taken: the mark where the address would stand,
// and no bytes.
[[gnu::cold]] void list_skipped_line()
{
    char* out = list_pending_text + list_pending_length;
    out[0] = columns.skipped_mark;
    std::memset(out + 1, ' ', columns.bytes_start - 1);
    list_pending_length += columns.bytes_start;
    list_line_pending = 0;
    list_bytes_on_line = columns.bytes_per_line;
    write_source_text(false, columns.bytes_per_line);
}

}  // namespace

AddressText address_text(int32_t v)
{
    AddressText a;
    put_hex_digits<columns.address_digits>(a.text, shown_address(v));
    a.text[columns.address_digits] = 'h';
    a.text[columns.address_digits + 1] = '\0';
    return a;
}

void list_source_line(const char* text, size_t length)
{
    static_assert(short_text <= static_cast<size_t>(line_buffer_size), "a line buffer holds a short text");
    // Only the listing shows the copy, and only the code pass lists.
    if (pass == Pass::code && write_listing) {
        copy_line_text(list_source_copy, text, length);
        list_source_copy[length] = '\0';
        list_source_length = length;
    }
    list_line_pending = 1;
}

void list_show_as_comment(bool comment) { list_comment_mode = comment ? 1 : 0; }

void list_show_as_skipped() { list_comment_mode = list_skipped_mode; }

namespace {

// Starts a listing line at address at: the address and the blanks up to
// the first byte. The line before was written out at its last byte or its
// end, so nothing else is pending.
void start_line_at(int32_t at)
{
    char* out = list_pending_text + list_pending_length;
    put_hex_digits<columns.address_digits>(out, shown_address(at));
    std::memset(out + columns.address_digits, ' ', columns.bytes_start - columns.address_digits);
    list_pending_length += columns.bytes_start;
    list_line_pending = 0;
    list_bytes_on_line = 0;
}

// Puts b, which stands at address at, on the listing line being built.
inline void list_byte(uint8_t b, int32_t at)
{
    if (list_line_pending || list_bytes_on_line == columns.bytes_per_line)
        start_line_at(at);
    pending_hex_byte(b);
    if (++list_bytes_on_line == columns.bytes_per_line) {
        // The last byte of a line ends it, in the plain form even in
        // comment mode; the lines that go on after it show the source
        // text only if the layout says so.
        write_source_text(false);
        if (!columns.continuation_source)
            list_source_length = 0;
    }
}

}  // namespace

void list_line_start() { start_line_at(loc); }

void emit_byte(int b)
{
    if (emitted_bytes_written()) {
        if (warn_extra)
            check_code_place(loc, 1);
        if (listing_active())
            list_byte(static_cast<uint8_t>(b), loc);
        if (write_object)
            object_put_byte(static_cast<uint8_t>(b), loc);
    }
    advance_loc(1);
}

namespace {

// Writes the count bytes at bytes to the listing and, when it is written,
// to the object file: each to the listing and then to the object file, at
// its own address, the first at loc. A listing line starts at the address
// of its first byte, and the address layouts give every byte its own.
void list_byte_run(const uint8_t* bytes, int count)
{
    uint32_t start = static_cast<uint32_t>(loc);
    if (write_object) {
        for (int i = 0; i < count; ++i) {
            int32_t at = static_cast<int32_t>(start + static_cast<uint32_t>(i));
            list_byte(bytes[i], at);
            object_put_byte(bytes[i], at);
        }
    } else {
        for (int i = 0; i < count; ++i)
            list_byte(bytes[i], static_cast<int32_t>(start + static_cast<uint32_t>(i)));
    }
}

}  // namespace

void write_byte_run(const uint8_t* bytes, int count)
{
    // Nothing reads loc while the bytes are written: it moves past them
    // all once they are.
    if (warn_extra)
        check_code_place(loc, count);
    if (listing_active())
        list_byte_run(bytes, count);
    else if (write_object)
        object_put_bytes(bytes, count);
    advance_loc(static_cast<uint32_t>(count));
}

void emit_included_bytes(const uint8_t* bytes, int count)
{
    constexpr int shown = columns.bytes_per_line;
    if (!listing_active() || count <= shown) {
        emit_byte_run(bytes, count);
        return;
    }
    if (warn_extra)
        check_code_place(loc, count);
    list_byte_run(bytes, shown);
    advance_loc(shown);
    // The bytes that the listing leaves out go to the object file one by
    // one, each at its own address.
    if (write_object) {
        const auto start = static_cast<uint32_t>(loc);
        for (int i = shown; i < count; ++i)
            object_put_byte(bytes[i], static_cast<int32_t>(start + static_cast<uint32_t>(i - shown)));
    }

    // The count line, shown as a comment: "...", then the number of bytes.
    start_line_at(loc);
    constexpr char elision[] = "...";
    static_assert(sizeof elision - 1 <= static_cast<size_t>(columns.byte_width));
    std::memset(list_pending_text + list_pending_length, ' ', columns.byte_width);
    std::memcpy(list_pending_text + list_pending_length, elision, sizeof elision - 1);
    list_pending_length += columns.byte_width;
    int length = std::snprintf(list_source_copy, sizeof list_source_copy, " %d bytes", count);
    list_source_length = static_cast<size_t>(length);
    write_source_text(true, columns.bytes_per_line - 1);
    list_source_length = 0;
    list_bytes_on_line = columns.bytes_per_line;
    advance_loc(static_cast<uint32_t>(count - shown));
}

void emit_bytes(uint8_t n, uint8_t b0, uint8_t b1, uint8_t b2)
{
    const uint8_t bytes[3] = {b0, b1, b2};
    emit_byte_run(bytes, n > 3 ? 3 : n > 1 ? 2
                                           : 1);
}

void list_flush_line()
{
    if (!listing_active())
        return;
    if (list_comment_mode == list_skipped_mode) {
        list_skipped_line();
        return;
    }
    if (list_line_pending)
        list_line_start();
    if (list_bytes_on_line >= columns.bytes_per_line)
        return;
    int fill_bytes = columns.bytes_per_line - list_bytes_on_line;
    list_bytes_on_line = columns.bytes_per_line;
    write_source_text(list_comment_mode != 0, fill_bytes);
}
