// The byte sink, the listing file and the object file writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "expr/expr.h"
#include "report/report.h"
#include "symbols/symbols.h"
#include "state.h"

// Whether the code pass writes the listing lines of the source.
inline bool listing_active() { return pass == Pass::code && write_listing && !errors_only_listing; }
// Whether the bytes emitted now are looked at: they reach a file (the
// listing or the object file), or -X checks where they stand. Where they
// are not, emit_byte only moves loc.
inline bool emitted_bytes_written() { return pass == Pass::code && (listing_active() || write_object || warn_extra); }

// ---------------------------------------------------------------- hexadecimal digits

// The two upper-case hexadecimal digits of every byte. Every writer that
// shows a value in hexadecimal (the listing, the symbol list, the object
// file and the generated block names) takes its digits from here, a pair
// at a time.
struct HexPairs {
    char of[256][2];
};
constexpr HexPairs make_hex_pairs()
{
    constexpr char digits[] = "0123456789ABCDEF";
    HexPairs t{};
    for (int b = 0; b < 256; ++b) {
        t.of[b][0] = digits[b >> 4];
        t.of[b][1] = digits[b & 0xF];
    }
    return t;
}
inline constexpr HexPairs hex_pairs = make_hex_pairs();
static_assert(hex_pairs.of[0xA5][0] == 'A' && hex_pairs.of[0xA5][1] == '5');

// Puts the low `digits` hexadecimal digits of v at out, most significant
// first and in upper case, with no terminator: a pair of digits at a time
// from hex_pairs, after a single one when digits is odd.
template <int digits>
void put_hex_digits(char* out, uint32_t v)
{
    static_assert(digits >= 0 && digits <= 8);
    if constexpr (digits % 2 != 0) {
        *out = hex_pairs.of[(v >> (4 * (digits - 1))) & 0xF][1];
        put_hex_digits<digits - 1>(out + 1, v);
    } else if constexpr (digits > 0) {
        std::memcpy(out, hex_pairs.of[(v >> (4 * (digits - 2))) & 0xFF], 2);
        put_hex_digits<digits - 2>(out + 2, v);
    }
}

// The 24 bits that the listing, the summary and the symbol list show of a
// value: its high, middle and low byte.
constexpr uint32_t shown_address(int32_t v)
{
    return static_cast<uint32_t>(high_byte(v)) << 16 | static_cast<uint32_t>(mid_byte(v)) << 8 | low_byte(v);
}

// ---------------------------------------------------------------- the byte sink and the listing

// The distance from org_start to loc, modulo 2^32.
inline uint32_t code_offset()
{
    return static_cast<uint32_t>(loc) - static_cast<uint32_t>(org_start);
}
// Moves loc on by count bytes, the one way it moves forward (a byte
// emitted, a DS, an ORG after the first), counting in loc_wraps each time
// the distance from org_start goes past 2^32 - 1.
inline void advance_loc(uint32_t count)
{
    // The distance has gone round when it ends below the count added.
    loc = static_cast<int32_t>(static_cast<uint32_t>(loc) + count);
    if (code_offset() < count)
        ++loc_wraps;
}

// With -X: notes code of count bytes from at that reaches past the CPU's
// 20-bit address space.
inline void check_code_place(int32_t at, int count)
{
    constexpr uint64_t address_space = 0x100000;
    if (uint64_t{static_cast<uint32_t>(at)} + static_cast<uint64_t>(count) > address_space)
        note_extra_warning(ErrorCode::code_past_space);
}

void emit_byte(int b);
// Writes the count bytes at bytes in order where emitted_bytes_written()
// says they go, each at its own address, and moves loc past them.
void write_byte_run(const uint8_t* bytes, int count);
// The count bytes at bytes in order, as count calls of emit_byte would.
inline void emit_byte_run(const uint8_t* bytes, int count)
{
    // Where no byte is written (the passes before the code pass) the bytes
    // only move loc, which goes past them all at once.
    if (!emitted_bytes_written()) {
        advance_loc(static_cast<uint32_t>(count));
        return;
    }
    write_byte_run(bytes, count);
}
// The count bytes at bytes that an INCBIN line takes from a file, written
// as emit_byte_run writes them, but listed briefly: the listing line shows
// those of them that its first listing line holds and, when there are
// more, one line more with the address of the next byte, the elision mark
// and the number of bytes in all.
void emit_included_bytes(const uint8_t* bytes, int count);
// b0; then b1 when n > 1; then b2 when n > 3.
void emit_bytes(uint8_t n, uint8_t b0, uint8_t b1, uint8_t b2);
// Makes the length characters of text the source text of the next listing
// line; the line is started at its first byte or when it is flushed. text
// is a line buffer: it has room for short_text characters whatever length is.
void list_source_line(const char* text, size_t length);
// Whether the source text of the line being listed is shown behind the
// comment mark (the lines of a macro definition and of an expansion).
void list_show_as_comment(bool comment);
// Lists the line being built as a line of a branch not taken.
void list_show_as_skipped();
void list_line_start();
void list_flush_line();
// The six hexadecimal digits of shown_address(v) and an 'h', as the
// summary shows the first and the last address of the code.
struct AddressText {
    char text[listing_columns.address_digits + 2];
};
AddressText address_text(int32_t v);

// ---------------------------------------------------------------- the object file

// The two hexadecimal digits of the low byte of b, written to file.
void write_hex_byte(FILE* file, int b);
void write_object_header();
// Puts the code byte b, which stands at address at.
void object_put_byte(uint8_t b, int32_t at);
// Puts the count code bytes at bytes, the first of which stands at loc.
void object_put_bytes(const uint8_t* bytes, int count);
void write_object_trailer();

// ---------------------------------------------------------------- the symbol list

// Writes the symbol lines of table and its child tables to the listing,
// each table in bucket order; leaves each table's records in that order.
void write_symbol_list(LabelTable* table);
// The symbol file of --sym: a line "NAME 0xVVVVVV" for each label, in the
// order of the symbol list, NAME qualified by its block path (SUB1!LOOP).
void write_symbol_file(FILE* file, LabelTable* table);
// The JSON of --bnida: {"names": {"<decimal address>": "NAME", ...},
// "functions": [<decimal addresses>]}, one name for each address (the
// first in the order of the symbol list), the functions being the
// addresses in functions, in order and once each.
void write_bnida_file(FILE* file, LabelTable* table, const std::vector<uint32_t>& functions);
// The make rule of the dependency file: target depends on each of files,
// and each file but the source gets a rule of its own without
// prerequisites, so that make goes on when it is gone.
void write_dependency_rule(FILE* file, const char* target, const std::vector<std::string>& files, const char* source);
