// Runs one statement through statement dispatch, as the driver does for a
// line without a label, and reads back what it emitted from the listing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "directives/directives.h"
#include "encode/encoders.h"
#include "output/output.h"
#include "source/source.h"
#include "symbols/symbols.h"
#include "temp_folder.h"

namespace encode_test {

// What a statement did: the bytes it listed, as "08 12"; the code it left
// in line_err; how far it moved the location counter.
struct Outcome {
    std::string bytes;
    ErrorCode error;
    int32_t length;
};

// The byte fields of every listing line in text, joined by blanks: the
// text between the address field and the TAB.
inline std::string listed_bytes(const std::string& text)
{
    std::string bytes;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string one = text.substr(start, end - start);
        size_t tab = one.find('\t');
        std::string field = one.substr(0, tab).substr(one.size() >= 7 ? 7 : one.size());
        for (size_t i = 0; i + 1 < field.size(); i += 3) {
            if (field[i] == ' ')
                continue;
            if (!bytes.empty())
                bytes += ' ';
            bytes += field.substr(i, 2);
        }
        start = end + 1;
    }
    return bytes;
}

// Runs action with the listing on, in the given pass with the location
// counter at `at`, and returns what it listed and how far loc moved.
template <class Action>
Outcome capture(Action action, int32_t at = 0, Pass in_pass = Pass::code)
{
    write_listing = 1;
    errors_only_listing = 0;
    write_object = 0;
    listing_file = temp_file();
    EXPECT_NE(listing_file, nullptr);
    pass = in_pass;
    loc = at;
    list_line_pending = 1;
    list_bytes_on_line = 0;
    list_comment_mode = 0;
    line_err = ErrorCode::none;
    action();
    Outcome out{"", line_err, loc - at};
    list_flush_line();
    std::string text;
    std::rewind(listing_file);
    for (int c; (c = std::fgetc(listing_file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(listing_file);
    listing_file = nullptr;
    write_listing = 0;
    out.bytes = listed_bytes(text);
    return out;
}

// Assembles statement (an operation and its operands, no label) with
// auto_prebyte set to prebyte.
inline Outcome assemble(const char* statement, int prebyte = 0, int32_t at = 0, Pass in_pass = Pass::code)
{
    std::snprintf(line, sizeof line, "%s%c", statement, end_marker);
    std::snprintf(list_source_copy, sizeof list_source_copy, "%s", statement);
    // The operation is read and looked up as the driver does it.
    char op[line_buffer_size];
    int id = -1;
    col = static_cast<int>(read_operation(line, op, id)) + 1;
    auto_prebyte = prebyte;
    return capture([&] { dispatch_statement(id); }, at, in_pass);
}

class StatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        register_keywords();
        create_root_label();
    }
    // A label defined as pass 1 would have defined it.
    static void define(const char* name, int32_t value)
    {
        define_label(name, value);
        cur_label = nullptr;
    }
};

constexpr ErrorCode ok = ErrorCode::none;
constexpr ErrorCode prebyte_error = ErrorCode::prebyte;            // 1
constexpr ErrorCode undefined = ErrorCode::undefined_instruction;  // 7
constexpr ErrorCode separator = ErrorCode::bad_separator;          // 8
constexpr ErrorCode too_far = ErrorCode::branch_too_far;           // 9

// One statement and what it must give; bytes typed from the documented
// encodings, "" for none.
struct Case {
    const char* statement;
    int prebyte;
    const char* bytes;
    ErrorCode error;
};

inline void expect_case(const Case& c, int32_t at = 0, Pass in_pass = Pass::code)
{
    SCOPED_TRACE(std::string(c.statement) + (c.prebyte ? "  [auto prebyte on]" : ""));
    Outcome out = assemble(c.statement, c.prebyte, at, in_pass);
    EXPECT_EQ(static_cast<int>(out.error), static_cast<int>(c.error));
    EXPECT_EQ(out.bytes, c.bytes);
    // Every byte passes through emit_byte, so loc moves by the byte count.
    int32_t count = static_cast<int32_t>((std::strlen(c.bytes) + 1) / 3);
    EXPECT_EQ(out.length, count);
}

}  // namespace encode_test
