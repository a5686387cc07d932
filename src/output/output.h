// The byte sink, the listing file and the object file writer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "state.h"

// Whether the bytes emitted now reach a file (the listing or the object
// file); where none does, emit_byte only moves loc.
bool emitted_bytes_written();
void emit_byte(int b);
// b0; then b1 when n > 1; then b2 when n > 3.
void emit_bytes(uint8_t n, uint8_t b0, uint8_t b1, uint8_t b2);
void list_line_start();
void list_flush_line();
// Writes the address and bytes of a listing line not yet written out, so
// that a run ending within a line leaves them in the file; the write is
// not checked.
void list_write_pending();
void write_hex_byte(FILE* file, int b);
// "%02X%02X%02Xh" of v, in a static buffer that every call overwrites.
const char* address_text(int32_t v);

void write_object_header();
void object_put_byte(uint8_t b);
void write_object_trailer();
