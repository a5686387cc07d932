// What one run of mirksim sets, runs and checks, read from the command
// line or from a case of a test file (the same options), and the run
// itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/trace.h"

// The parts of the machine state that options, expectations and the
// state file name: the registers and the two flags.
enum class Field : uint8_t { a,
                             b,
                             ba,
                             il,
                             ih,
                             i,
                             x,
                             y,
                             u,
                             s,
                             pc,
                             c,
                             z };
struct FieldRow {
    const char* name;
    Field field;
    uint32_t max;
    int digits;  // hexadecimal digits when printed
};
inline constexpr FieldRow field_rows[] = {
    // clang-format off
    {"A", Field::a, 0xFF, 2},     {"B", Field::b, 0xFF, 2},       {"BA", Field::ba, 0xFFFF, 4},
    {"IL", Field::il, 0xFF, 2},   {"IH", Field::ih, 0xFF, 2},     {"I", Field::i, 0xFFFF, 4},
    {"X", Field::x, 0xFFFFF, 5},  {"Y", Field::y, 0xFFFFF, 5},    {"U", Field::u, 0xFFFFF, 5},
    {"S", Field::s, 0xFFFFF, 5},  {"PC", Field::pc, 0xFFFFF, 5},  {"C", Field::c, 1, 1},
    {"Z", Field::z, 1, 1},
    // clang-format on
};
const FieldRow* field_named(const std::string& name);
uint32_t field_value(const Machine& m, Field f);
void set_field(Machine& m, Field f, uint32_t v);

struct Bytes {
    uint32_t at;
    std::vector<uint8_t> bytes;
};

struct Expectation {
    enum Kind : uint8_t { field,
                          mem,
                          iram } kind;
    Field which;
    Bytes bytes;
    uint32_t value;
    std::string text;  // as written
};

// Names of addresses, from the symbol file.
using Symbols = std::map<std::string, uint32_t>;

// The settings of a run.
struct Settings {
    std::vector<std::pair<Field, uint32_t>> fields;
    std::vector<Bytes> iram, mem;
    std::optional<uint32_t> entry, call;
    std::vector<uint32_t> until, stubs;
    uint64_t steps = 0;
    std::vector<Expectation> expectations;
};

// Reads the option at args[k] (and its value after it) of those that a
// case of a test file may hold too: --reg, --iram, --mem, --entry,
// --call, --until, --steps, --stub, --expect, --expect-mem,
// --expect-iram. Returns "" and advances k past it, or the reason the
// option is refused; "?" when args[k] is none of these options.
std::string read_run_option(const std::vector<std::string>& args, size_t& k, const Symbols& symbols, Settings& settings);

// An address, a name of the symbol file or a number as mirkdis reads it
// (0B8000H, $B8000, 0xB8000, decimal), up to max; "" or the reason.
std::string read_number(const std::string& text, const Symbols& symbols, uint32_t max, uint32_t& value);

// How a run ended, with the failed expectations.
struct Outcome {
    Stop stop;
    std::string message;              // of a stop that is an error
    std::vector<std::string> failed;  // "A is 05, expected 06"
};

// Sets the state of settings on m, runs from the entry (the routine of
// --call, else --entry, else m.pc) and checks the expectations; with a
// trace, writes its line for each instruction.
Outcome run_settings(Machine& m, const PatternTable& patterns, const Settings& settings, Trace* trace = nullptr);

// "HALT", "OFF", "until", "steps", "return", or the error's word.
const char* stop_name(Stop stop);
// The registers and flags as one line: "A=12 B=00 ... C=0 Z=1".
std::string fields_line(const Machine& m);
std::string hex_text(uint32_t v, int digits);
