// INCBIN, which places the bytes of a file, and ALIGN, which pads the code
// to a boundary.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "directives/directives.h"
#include "expr/expr.h"
#include "output/output.h"
#include "report/report.h"
#include "source/source.h"
#include "source/text.h"

namespace {

// An INCBIN takes at most the whole address space.
constexpr uint64_t most_incbin_bytes = 0x100000;

// The boundaries of ALIGN: from 1 to the size of a 64K page.
constexpr int32_t most_align = 0x10000;

bool ended_at_comma() { return line[col - 1] == ','; }

// Reads the next operand, an expression that must be known when the line
// is read, since it moves loc: a label further down is error 49.
[[nodiscard]] ErrorCode read_known_value(int32_t& value)
{
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    if (ErrorCode e = evaluate(field, length, value); e != ErrorCode::none)
        return e;
    return expr_undefined ? ErrorCode::operand_not_defined : ErrorCode::none;
}

// The file name of INCBIN: a text in quotes, or, as INCLUDE takes it, the
// field as typed without the blanks at its ends.
[[nodiscard]] ErrorCode read_file_name(std::string& name)
{
    int i = col - 1;
    while (is_blank(line[i]))
        ++i;
    if (line[i] == '\'' || line[i] == '"') {
        if (ErrorCode e = read_quoted_text(name); e != ErrorCode::none)
            return e;
    } else {
        char field[line_buffer_size];
        next_field(col, field);
        size_t first = 0;
        size_t last = std::strlen(field);
        trim(field, first, last);
        name.assign(field + first, last - first);
    }
    return name.empty() ? ErrorCode::missing_operand : ErrorCode::none;
}

// The count bytes from offset on of the file open in file, read once for
// the run; none when they cannot be read whole.
const std::vector<uint8_t>* file_part(const SourceFile* file, uint32_t offset, uint32_t count)
{
    IncludedBytesKey key{file->name, offset, count};
    if (auto kept = included_bytes.find(key); kept != included_bytes.end())
        return &kept->second;
    std::vector<uint8_t> bytes(count);
    if (file->file == nullptr) {
        // An open document: its text is the buffer, which holds it whole.
        std::memcpy(bytes.data(), file->buffer + offset, count);
    } else {
        if (std::fseek(file->file, static_cast<long>(offset), SEEK_SET) != 0)
            return nullptr;
        if (count > 0 && std::fread(bytes.data(), 1, count, file->file) != count)
            return nullptr;
    }
    return &included_bytes.emplace(std::move(key), std::move(bytes)).first->second;
}

// The bytes that INCBIN takes from the file open in file, which it
// releases: count of them from offset on when count_given, else all from
// offset to the end.
[[nodiscard]] ErrorCode include_bytes(SourceFile* file, int32_t offset, int32_t count, bool count_given)
{
    FileVersion version{};
    if (file->file == nullptr) {
        version.size = file->buffer_end;
    } else if (!version_of(file->file, version)) {
        release_source_file(file);
        return ErrorCode::incbin_unreadable;
    }
    const uint64_t size = version.size;
    uint64_t start = static_cast<uint64_t>(offset);
    uint64_t bytes = count_given ? static_cast<uint64_t>(count) : size - start;
    ErrorCode e = ErrorCode::none;
    if (offset < 0 || start > size)
        e = ErrorCode::incbin_offset;
    else if (count_given && (count < 0 || start + bytes > size))
        e = ErrorCode::incbin_length;
    else if (bytes > most_incbin_bytes)
        e = ErrorCode::incbin_too_large;
    if (e != ErrorCode::none || !emitted_bytes_written()) {
        // Where no byte is written the file need not be read: the bytes
        // only move loc.
        release_source_file(file);
        if (e == ErrorCode::none)
            advance_loc(static_cast<uint32_t>(bytes));
        return e;
    }
    const std::vector<uint8_t>* part = file_part(file, static_cast<uint32_t>(start), static_cast<uint32_t>(bytes));
    release_source_file(file);
    if (part == nullptr)
        return ErrorCode::incbin_unreadable;
    emit_included_bytes(part->data(), static_cast<int>(part->size()));
    return ErrorCode::none;
}

}  // namespace

ErrorCode do_incbin()
{
    std::string name;
    if (ErrorCode e = read_file_name(name); e != ErrorCode::none)
        return e;
    int32_t offset = 0;
    int32_t count = 0;
    bool count_given = false;
    if (ended_at_comma()) {
        ++col;
        if (ErrorCode e = read_known_value(offset); e != ErrorCode::none)
            return e;
        if (ended_at_comma()) {
            ++col;
            if (ErrorCode e = read_known_value(count); e != ErrorCode::none)
                return e;
            if (ended_at_comma())
                return ErrorCode::bad_separator;
            count_given = true;
        }
    }

    // The file is looked for as an INCLUDE file is, and refused as one
    // when an output of the run is to replace it.
    message_text = name;
    if (names_output_file(name.c_str()))
        include_is_output(name.c_str());
    FileLookup failure;
    SourceFile* file = open_included_file(name.c_str(), cur_file, failure);
    if (file == nullptr) {
        if (failure.why == OpenFailure::too_many_open)
            too_many_open_files(name.c_str(), failure.places);
        return failure.why == OpenFailure::unreadable ? ErrorCode::incbin_unreadable : ErrorCode::incbin_not_found;
    }
    if (names_output_file(file->name) || is_output_file(file)) {
        release_source_file(file);
        include_is_output(name.c_str());
    }
    message_text = file->name;
    return include_bytes(file, offset, count, count_given);
}

ErrorCode do_align()
{
    int32_t boundary = 0;
    if (ErrorCode e = read_known_value(boundary); e != ErrorCode::none)
        return e;
    if (boundary < 1 || boundary > most_align)
        return ErrorCode::bad_align;
    int32_t fill = 0;
    if (ended_at_comma()) {
        ++col;
        char field[line_buffer_size];
        size_t length = next_field_upper_trimmed(col, field);
        if (ended_at_comma())
            return ErrorCode::bad_separator;
        if (ErrorCode e = evaluate(field, length, fill); e != ErrorCode::none)
            return e;
        check_value_fits(fill, 8);
    }
    // The boundaries divide 2^32, so the padding is the same whatever
    // loc's distance from 0 in 32 bits.
    const auto step = static_cast<uint32_t>(boundary);
    uint32_t padding = (step - static_cast<uint32_t>(loc) % step) % step;
    if (!emitted_bytes_written()) {
        advance_loc(padding);
        return ErrorCode::none;
    }
    uint8_t bytes[256];
    std::memset(bytes, low_byte(fill), sizeof bytes);
    while (padding > 0) {
        uint32_t n = std::min<uint32_t>(padding, sizeof bytes);
        emit_byte_run(bytes, static_cast<int>(n));
        padding -= n;
    }
    return ErrorCode::none;
}
