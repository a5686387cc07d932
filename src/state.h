// Global state of the assembler, one instance of each, grouped by the
// subsystem that owns it. Only the owner's functions write a group; every
// group has a reset function that the driver calls at start-up and that
// unit tests call in their set-up; a group that each pass starts anew has
// a start_pass_ function that the driver calls at the start of every pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// ---------------------------------------------------------------- limits

constexpr int max_line_length = 254;   // characters of one source line
constexpr int line_buffer_size = 256;  // line, end marker, terminator
constexpr char end_marker = 0x1A;      // appended to every line; scanners stop at it
constexpr int max_label_length = 16;
constexpr int max_block_levels = 16;
constexpr int max_pre_push = 16;
constexpr int max_include_args = 10;
constexpr int32_t undefined_value = -1;  // an EQU label not yet resolved

// ---------------------------------------------------------------- error codes

// The one error or warning of a line; 0 for none. Texts in driver/report.cpp.
enum class ErrorCode : uint16_t {
    none = 0,
    prebyte = 1,
    division_by_zero = 2,
    operator_error = 3,
    unevaluable_operand = 4,
    bad_internal_ram = 5,
    bad_external_memory = 6,
    undefined_instruction = 7,
    bad_separator = 8,
    branch_too_far = 9,
    label_format = 10,
    label_not_found = 11,
    unused_12 = 12,
    duplicate_label = 13,
    local_not_closed = 14,
    no_label_before_equ = 15,
    local_too_deep = 16,
    endl_without_local = 17,
    eof_before_end = 18,
    quote_unmatched = 19,
    no_label_before_local = 20,
    missing_operand = 21,
    missing_operator = 22,
    numeric_format = 23,
    missing_numeric = 24,
    too_complex = 25,
    location_wandered = 26,
    equ_undefinable = 27,
    org_already_set = 28,  // warning
    pre_while_auto = 29,   // warning
    too_many_arguments = 30,
    bad_argument_number = 31,
    no_effective_code = 32,      // warning
    local_endl_mismatch = 33,    // warning
    include_arg_undefined = 34,  // warning
    pre_push_too_deep = 35,
    pre_pop_without_push = 36,
    pre_push_not_closed = 37,
    pre_push_pop_mismatch = 38,  // warning
    macro_name = 39,
    duplicate_macro = 40,
    macro_too_long = 41,
    endm_without_macro = 42,
    missing_macro_param = 43,
    macro_in_macro = 44,
    else_without_if = 45,  // ELSE or ENDIF
    second_else = 46,
    if_not_closed = 47,
    if_too_deep = 48,
    operand_not_defined = 49,  // of IF or REPT
    ds_too_large = 50,
    too_many_blocks = 51,
    bad_rept_count = 52,
    endr_without_rept = 53,
    rept_too_deep = 54,
    rept_too_long = 55,
    rept_not_closed = 56,
    macro_in_rept = 57,
    // The extra warnings, reported with -X only.
    prebyte_missing = 58,   // warning
    value_cut = 59,         // warning
    register_label = 60,    // warning
    line_too_long = 61,     // warning
    param_in_keyword = 62,  // warning
    byte_ends_line = 63,    // warning
    code_past_space = 64,   // warning
    prebyte_twice = 65,     // warning
    // INCBIN, ALIGN, ERROR, WARNING and ASSERT; the messages that show
    // message_text.
    user_error = 66,
    user_warning = 67,  // warning
    assert_failed = 68,
    assert_failed_text = 69,
    text_not_quoted = 70,
    double_quote_unmatched = 71,
    bad_align = 72,
    incbin_not_found = 73,
    incbin_unreadable = 74,
    incbin_offset = 75,
    incbin_length = 76,
    incbin_too_large = 77,
    // Nested macro calls.
    macro_too_deep = 78,
    param_in_word = 79,  // warning (-X)
    macro_expansion_too_long = 80,
    // The functions of expressions.
    defined_needs_name = 81,
};
constexpr int error_code_count = 82;  // codes 0..81

// ---------------------------------------------------------------- records

struct LabelTable;

// One label. Allocated to the length of its name, never freed.
struct LabelRecord {
    LabelTable* child;  // the table of the LOCAL block it opened, or none
    LabelRecord* next;  // next record of the same table
    int32_t value;
    uint32_t read_in_pass;  // pass_serial of the last pass that read its line
    // Where the label was defined, kept with keep_places only: the file
    // (a name that lasts the run, or the -D argument) and the line (0 for
    // a -D argument).
    const char* def_file;
    long def_line;
    uint8_t name_length;
    char name[1];  // name_length characters and a terminator
};

// The labels of one level, in the order of definition (the symbol list
// puts them in bucket order when it writes them).
struct LabelTable {
    LabelRecord* first;
    LabelRecord* last;
    uint32_t id;  // tells the table's names apart in the index
};

// One slot of the label index: a record, the name_hash of its name and
// the id of its table, so that a probe compares both before it reads the
// record.
struct LabelSlot {
    LabelRecord* record;  // none for an empty slot
    uint32_t hash;
    uint32_t table_id;
};

// One open source file: the main file or an INCLUDE file.
struct SourceFile {
    char* name;       // as used to open it, whole
    long line_count;  // lines read from this file so far
    FILE* file;
    SourceFile* parent;  // the file whose INCLUDE opened this one
    int32_t args[max_include_args];
    uint8_t next_arg;  // 1 + number of arguments stored
    int saved_local_level;
    int saved_pre_push_depth;
    int saved_if_depth;
    int rept_level;  // the REPT blocks under way at its INCLUDE: its lines come before their next ones
    FileIdentity identity;  // of the open file, to refuse an INCLUDE of a file already open
    char* buffer;           // bytes read ahead from file, none before the first line
    size_t buffer_start;    // the bytes not yet taken are buffer[start..end)
    size_t buffer_end;
    bool buffer_at_end;  // file has no more bytes to give
    bool nul_in_line;    // a NUL byte ended the text of a line read, for -X to report
    const char* lasting_name;  // name, kept for the whole run in source_names
    int include_column;        // of the file name in the INCLUDE line that opened it
};

// A line of a source, named by a file name that lasts the run (or a -D
// argument, with line 0).
struct SourcePlace {
    const char* file;
    long line;
};

constexpr int max_macro_params = 16;
constexpr int max_macro_name = 15;
constexpr int max_macro_args = 16;
constexpr int max_macro_depth = 32;  // expansions under way at once
// The body lines that the calls inside one outermost expansion may add
// up to: calls that branch (two or more calls on each level) would
// otherwise run for hours inside the depth limit.
constexpr int64_t max_nested_macro_lines = int64_t{1} << 16;

// One body line of a macro, as written.
struct MacroLine {
    char* text;
    // Its length, so that an expansion copies it without measuring it.
    uint16_t length;
    // The first parameter whose name stands in it, param_count when none
    // does: the parameters before it have nothing to replace there.
    uint8_t first_param;
};

struct MacroRecord {
    char name[max_macro_name + 1];
    uint8_t param_count;
    char params[max_macro_params][max_macro_name + 1];
    uint8_t param_lengths[max_macro_params];  // so that an expansion does not measure them
    MacroLine* lines;  // line_count of them, in a block that grows with the body
    uint32_t line_count;
    uint32_t line_room;  // the lines the block has room for
    MacroRecord* next;
    // The MACRO line: body line i is the line def_line + 1 + i of def_file.
    const char* def_file;
    long def_line;
};

// ---------------------------------------------------------------- object layouts

// The layouts of the object file. The table that output/layouts.h
// declares has a row for each, in this order: the option letter that
// chooses it, its names and its writer.
enum class ObjectLayout : uint8_t {
    header,     // the 16-byte header, then the code: the layout when -T names none of the others
    binary,     // the length and the origin, then the code
    hex,        // the same as hexadecimal text
    qev,        // the QEV text: the header and the code as hexadecimal text, with a sum on every line
    wob,        // the WOB preamble, the header, the code
    intel_hex,  // Intel HEX records, with extended linear addresses
    srecord,    // Motorola S-records
};
constexpr int object_layout_count = 7;

// ---------------------------------------------------------------- options (driver)

// What the command line asks for, one switch an option letter.
extern int write_listing;        // -L: a listing file
extern int write_object;         // -O: an object file
extern int list_symbols;         // -S: the symbol list at the end of the listing
extern int show_count;           // -C: the running line count on the console
extern int errors_only_listing;  // -E: the listing holds only the report lines, symbols and summary
extern int show_warnings;        // -W: warnings are reported
extern int warn_extra;           // -X: the extra warnings
extern int hash_size;
extern ObjectLayout object_layout;  // -T: the layout of the object file
extern char* source_name;
extern char* object_name;
extern char* listing_name;
extern FILE* listing_file;
extern FILE* object_file;
extern int quiet_run;     // -Q: no banner and no pass lines
extern int messages_gnu;  // --messages=gnu: reports as file:line: kind: text on standard error
// Where each label and macro was defined and each macro called, for the
// reports that name those places (--messages=gnu) and for a program that
// looks them up after a run.
extern int keep_places;
// The folders of -I, in command-line order, where an INCLUDE name not
// found as given is looked for after the folder of the including file.
extern std::vector<const char*> include_folders;
// The -D arguments, whole and in command-line order.
extern std::vector<const char*> define_arguments;
// The buffers of the listing and the object file while they are open.
// Their bytes belong to the stream, which may still hold some unwritten:
// reset_options leaves them alone.
constexpr size_t output_buffer_size = 1 << 16;
extern char listing_buffer[output_buffer_size];
extern char object_buffer[output_buffer_size];
// Where an output file goes. An output whose name leads to a regular file,
// or to nothing yet, is written to a temporary file in the target's folder,
// which the end of the run renames over the target; any other output (a
// device, a FIFO, /dev/stdout) is written directly and has no temporary
// file.
struct OutputPlace {
    char* target;        // the name that its links lead to, a dangling one included
    char* temp_name;     // the temporary file, none while there is none
    bool keep_on_abort;  // an aborted run puts the file in place rather than removing it
};
extern OutputPlace listing_place;
extern OutputPlace object_place;
// Where the console text goes: standard output, or standard error when an
// output file goes to standard output, so that the stream holds the file
// alone.
extern FILE* console;
extern int warnings_fail;      // -Werror: a warning reported fails the run as an error does
extern int source_from_stdin;  // "-" as the source: the main file is standard input
// The files written whole at the end of a successful run: the dependency
// rule for make (-MD, -MF), the symbol file (--sym) and the JSON of
// names and functions (--bnida). Each has a name only when asked for, and
// is made as a temporary file while the options are read.
enum SideOutputId : int { side_dependencies,
                          side_symbols,
                          side_bnida,
                          side_output_count };
struct SideOutput {
    char* name;  // none when not asked for
    FILE* file;
    OutputPlace place;
};
extern SideOutput side_outputs[side_output_count];
void reset_options();

// ---------------------------------------------------------------- passes and lines (driver)

// The passes over the source, in the order they run: the label pass
// defines the labels, each EQU pass fills in the EQU values that the one
// before could not, the code pass emits the code; done once it has ended.
enum class Pass : uint8_t { done = 0,
                            labels = 1,
                            equ = 2,
                            code = 3 };

extern Pass pass;
extern char line[line_buffer_size];
extern int col;  // 1-based cursor into line
extern ErrorCode line_err;
extern int label_on_line;
extern int label_def_lookup;
extern long total_lines;
extern int end_reached;
extern SourceFile* cur_file;
// Where a line comes from.
enum class LineSource : uint8_t { file,
                                  macro,
                                  rept };
extern LabelRecord* cur_label;
extern LabelRecord* found_label;
extern int equ_pending, equ_changed;
extern LabelRecord* suspicious_equ;
extern int32_t loc, org_start;
extern int org_seen;
// The -D argument whose line is being assembled, none for a source line.
extern const char* define_being_read;
// The label record that each -D argument made in the label pass, none
// for one that made none; in the order of define_arguments.
extern std::vector<const LabelRecord*> define_labels;
// How often the distance from org_start to loc has gone past 2^32 - 1 in
// this pass, so that the summary counts the bytes of every size.
extern uint32_t loc_wraps;
extern uint32_t pass_serial;  // counts the passes started, so that each has its own number
// The address right after the last prebyte that a PRE line wrote in this
// pass, no_prebyte_end before the first: an instruction that starts
// there with a prebyte of its own gets two (a -X warning).
constexpr uint64_t no_prebyte_end = UINT64_MAX;
extern uint64_t prebyte_end;
void reset_driver_state();

// ---------------------------------------------------------------- reporting (driver)

extern int fatal_seen;
// The extra warning of the line being read (-X, code pass only), kept
// apart from line_err so that the line's own error is still reported,
// and the line number it belongs to.
extern ErrorCode extra_warning;
extern long extra_warning_line;
// The text that the message of the line's code shows in its place for
// one: the user's text of ERROR, WARNING and ASSERT, the file of INCBIN.
// Set together with the code.
extern std::string message_text;
// What a report of the GNU form names besides its message: the word at
// fault (or a text about it) and its column in line, for the report of
// code. Recorded only where a fault is found, and forgotten at the start
// of every line, so that it never belongs to another line's report.
struct Culprit {
    ErrorCode code;  // none when the line has no culprit
    int column;      // 1-based, 0 when the culprit has none of its own
    char text[2 * line_buffer_size];
};
extern Culprit culprit;
// A program that shows the reports itself (mirk-lsp) takes each line of
// the GNU form here instead of its being written on standard error: the
// message code of an error or warning of a line (none for a note and a
// fatal message), its place (no file for one named by the program), the
// column, the kind ("error", "warning", "note") and the text.
struct GnuReport {
    ErrorCode code;
    SourcePlace place;
    int column;
    const char* kind;
    const char* text;
};
extern void (*report_sink)(const GnuReport& report);
// When set, what abort_run does in place of ending the process once the
// output files are settled; it must not return (mirk-lsp throws). Both
// are set by the program and left alone by the resets.
extern void (*abort_handler)();
void reset_report_state();

// ---------------------------------------------------------------- character tables (source)

extern uint8_t label_char_class[256];
extern uint8_t ident_char_class[256];

// ---------------------------------------------------------------- source files (source)

// The file that each name opened as a source, as it was when it was first
// opened: a file opened again (in a later pass, or by a second INCLUDE)
// must be the same file with the same contents.
struct SourceSeen {
    FileIdentity identity;
    FileVersion version;
};
extern std::unordered_map<std::string, SourceSeen> sources_seen;
// With a dependency file: the name of each file the run read, as it was
// found, in the order first read.
extern std::vector<std::string> files_read;
// Standard input as the source, read once and kept for every pass.
extern std::string stdin_text;
extern bool stdin_read;
// The name of every source file opened, kept for the whole run: labels
// and macros name the file they were defined in after it is closed.
extern std::unordered_set<std::string> source_names;
// The texts of the documents that an editor holds open, by their names as
// normal_file_name gives them: a source or INCBIN file of such a name is
// read from its text rather than from the disk. None for mirk.
extern const std::unordered_map<std::string, std::string>* open_documents;
void reset_source_state();

// ---------------------------------------------------------------- keywords (source)

// The keyword index: open addressing over the names packed into two
// words (the first eight bytes in low, the ninth in high, zeros after the
// end), so that a lookup compares whole keys. A slot with id -1 is empty.
struct KeywordSlot {
    uint64_t low;
    uint8_t high;
    int16_t id;
};
constexpr unsigned keyword_index_size = 256;
extern KeywordSlot keyword_index[keyword_index_size];
void reset_keyword_state();  // empties the index; register_keywords fills it

// ---------------------------------------------------------------- labels (symbols)

extern LabelRecord* root_label;
extern LabelRecord* block_stack[max_block_levels + 1];  // entries 1..16
extern int local_level;
extern int scope_on;
extern uint32_t label_table_count;  // tables made so far, each one's id
extern LabelSlot* label_index;      // none before the root label
extern uint32_t label_index_mask;   // slots - 1
extern uint32_t label_index_count;  // slots in use
extern char* label_arena_next;      // the room left in the chunk that
extern size_t label_arena_left;     // tables and records are cut from
// Every chunk cut so far, for a program that assembles again in the same
// process (mirk-lsp) and frees them in between.
extern char* label_arena_chunks;  // the last chunk taken, which begins with the address of the one before
void reset_label_state();           // forgets every table (tests); the driver builds the root
// Each pass starts outside every LOCAL block, with SCOPE off.
void start_pass_labels();

// ---------------------------------------------------------------- expressions (expr)

extern int expr_undefined;
extern int expr_self_ref;
// The evaluator's two stacks: operators (slot 1 holds the bottom mark)
// and the left operands of the waiting operators. expr_op_top names the
// next free operator slot, expr_value_top the next free value slot.
constexpr int expr_stack_slots = 16;
extern char expr_op_stack[expr_stack_slots + 1];
extern int32_t expr_value_stack[expr_stack_slots + 1];
extern int expr_op_top;
extern int expr_value_top;
// The operator slot of the && or || whose left operand has decided the
// result, while its right operand is read without being evaluated; 0
// when none is, which it is again when an evaluation ends.
extern int expr_skip_from;
void reset_expr_state();

// ---------------------------------------------------------------- encoding (encode)

extern uint8_t base_opcode;
extern int auto_prebyte;
// With --bnida: the target of each CALL and CALLF of the code pass.
extern std::vector<uint32_t> call_targets;
void reset_encode_state();

// ---------------------------------------------------------------- directives

extern uint8_t pre_push_stack[max_pre_push + 1];  // entries 1..16
extern int pre_push_depth;
extern unsigned local_auto_counter;
extern SourceFile* new_file;
// Stands in as the owner of a block whose generated name was not found in
// a later pass (the passes read different lines): its block has no table,
// so lookups inside it find nothing, and nothing is ever defined there
// because labels are defined in pass 1 only.
extern LabelRecord lost_block_owner;
// The labels that an EQU pass has filled in, so that each one counts as
// progress once.
extern std::unordered_set<const LabelRecord*> filled_in_equ_pass;
// The directives that yield to a macro whose lines have run as the
// directive in the label pass, a bit for each from the first of them on.
extern uint32_t yielding_directives_run;
// The bytes that INCBIN lines have read, kept for the run: each part of a
// file is read once, however often a line asks for it. A file that
// changes during the run ends it as a source file does, so the bytes
// kept stay those of the file. Keyed by the name the file was found
// under, the offset and the length.
using IncludedBytesKey = std::tuple<std::string, uint32_t, uint32_t>;
extern std::map<IncludedBytesKey, std::vector<uint8_t>> included_bytes;
void reset_directive_state();
// Each pass starts with no PRE_PUSH level, auto-prebyte off and the
// counter of unnamed blocks at 0, so that every pass names them alike.
void start_pass_directives();

// ---------------------------------------------------------------- conditional assembly (directives)

// The IF levels open, and the one whose branch is not taken: while
// if_skip_from is not 0 the lines are skipped, and only the IF, ELSE and
// ENDIF lines among them are looked at, to find the end of the branch.
// Levels past max_if_levels are never taken and keep no ELSE mark.
constexpr int max_if_levels = 32;
extern int if_depth;
extern int if_skip_from;
extern bool if_else_seen[max_if_levels + 1];  // entries 1..32
extern int skipping_macro_body;               // a MACRO body in a branch not taken
void reset_conditional_state();
// Each pass starts outside every IF.
void start_pass_conditional();

// ---------------------------------------------------------------- repeat blocks (directives)

// One REPT block being assembled: its body lines as written, the count,
// the repetition under way and the next body line of it.
constexpr int max_rept_levels = 16;
constexpr int max_rept_lines = 1024;
constexpr int32_t max_rept_count = 65535;
struct ReptFrame {
    std::vector<std::string> lines;
    int32_t count;
    int32_t iteration;
    size_t next_line;
    SourcePlace place;  // of the REPT line, kept with keep_places
};
extern ReptFrame rept_frames[max_rept_levels + 1];  // entries 1..16
extern int rept_depth;
// The body of a REPT being read: the lines up to its ENDR are recorded in
// the next frame instead of being assembled. They must come from where
// the REPT line came from.
struct ReptCollection {
    int32_t count;
    int nesting;     // REPT lines in the body not yet closed by their ENDR
    int body_lines;  // lines read, those past max_rept_lines too
    bool usable;     // the REPT line was without error: the block is run
    uint8_t source;  // the LineSource of the REPT line
    int level;       // rept_depth at the REPT line
    int macro_level;  // macro_depth at the REPT line
};
extern int rept_collecting;
extern ReptCollection rept_collection;
void reset_rept_state();
// Each pass starts with no REPT block under way.
void start_pass_rept();

// ---------------------------------------------------------------- macros (directives)

extern MacroRecord* macro_list;
// One expansion under way: the macro, its next body line, the arguments
// of its call and the place of the call. A call inside an expansion
// starts the next one, which runs to its end before the one that called
// it goes on.
struct MacroCall {
    MacroRecord* macro;
    uint32_t next_line;
    int arg_count;
    int rept_base;  // rept_depth at the call: the REPT blocks below it
    // The arguments, each kept whole, however long, in buffers that the
    // calls at this depth reuse; the slots that have one come first.
    char* args[max_macro_args];
    size_t arg_length[max_macro_args];
    size_t arg_capacity[max_macro_args];
    // The file and line number that the reports of its lines name: those
    // of the line that made the outermost call, since the lines of an
    // expansion are not counted. The name is the file's own until the file
    // ends, then a copy in kept_call_files.
    const char* call_file;
    long call_line;
    // The line that made this call, as the GNU form names it (a body line
    // of the expansion around it, for a call inside one), and the column
    // of the macro's name there; kept with keep_places only.
    SourcePlace call_place;
    int call_column;
};
extern MacroCall macro_calls[max_macro_depth + 1];  // entries 1..32
extern int macro_depth;                             // the innermost expansion is macro_calls[macro_depth]; 0 for none
extern const MacroRecord* too_deep_macro;           // the macro whose call went past max_macro_depth or max_nested_macro_lines
extern int64_t nested_macro_lines;                  // body lines of the calls inside the outermost expansion
// The names of files that ended while expansions called from them were
// under way (an END in a body), for the records of those calls.
extern std::vector<char*> kept_call_files;
// What gave the line being assembled: the file, the innermost expansion
// (its body line next_line - 1) or the innermost REPT block.
extern LineSource line_fed_from;
// The place of the line being assembled when a REPT block gave it, kept
// with keep_places: its body lines follow the REPT line where it stands.
extern SourcePlace rept_line_place;
void reset_macro_state();
// Each pass starts with no expansion running; the macros defined stay.
void start_pass_macros();

// ---------------------------------------------------------------- listing (output)

extern int list_line_pending;
extern int list_bytes_on_line;
extern char list_source_copy[line_buffer_size];
extern size_t list_source_length;  // the characters of list_source_copy that the listing shows
extern int list_comment_mode;
// The list_comment_mode of a line in a branch not taken, listed with a
// mark and no address.
constexpr int list_skipped_mode = 2;

// The columns of a listing line, which the listing writer follows: the
// address, then the code bytes of the line, each in a fixed place, then a
// tab and the source text, behind a comment mark for the lines that
// list_comment_mode shows as comments. A statement of more bytes than one
// line holds goes on in continuation lines, each headed by the address of
// its first byte.
struct ListingColumns {
    int address_digits;  // hexadecimal digits of the address
    int bytes_start;     // where the first code byte stands: after the address and a blank
    int byte_width;      // each code byte: two digits and a blank
    int bytes_per_line;
    int source_start;  // where the tab before the source text stands
    char source_tab;
    char comment_mark[3];      // before the source text of a line shown as a comment
    char skipped_mark;         // in the first column of a line in a branch not taken, which has no address
    bool continuation_source;  // whether continuation lines show the source text again
};
constexpr ListingColumns listing_columns = {
    .address_digits = 6,
    .bytes_start = 7,
    .byte_width = 3,
    .bytes_per_line = 6,
    .source_start = 25,
    .source_tab = '\t',
    .comment_mark = ";;",
    .skipped_mark = '-',
    .continuation_source = false,
};
static_assert(listing_columns.source_start ==
              listing_columns.bytes_start + listing_columns.bytes_per_line * listing_columns.byte_width);

// The address and bytes of the listing line being built, written out
// together with its source text in one call: at most list_pending_size
// characters (a line is written out at its last byte), and after them the
// room in which the line is finished (the blanks of the bytes it lacks,
// the tab, the comment mark, the source text and the line end).
constexpr int list_pending_size = listing_columns.source_start;
constexpr int list_line_room = list_pending_size + listing_columns.bytes_per_line * listing_columns.byte_width + 1 +
                               static_cast<int>(sizeof listing_columns.comment_mark) - 1 + line_buffer_size + 1;
extern char list_pending_text[list_line_room];
extern int list_pending_length;
// When set, each listing line is given here as it is written: its text
// from the address up to the line feed, and its length (mirk-lsp shows the
// address and bytes of a line).
extern void (*listing_line_sink)(const char* text, size_t length);
void reset_listing_state();

// ---------------------------------------------------------------- object file (output)

extern uint8_t object_header[16];
extern int obj_bytes_on_line;
extern uint8_t obj_line_sum;
// The data record being built by the address layouts (Intel HEX and
// S-records): obj_bytes_on_line bytes from obj_record_address on, and the
// upper 16 address bits that the last extended address record gave.
constexpr int obj_record_bytes = 16;
extern uint8_t obj_record[obj_record_bytes];
extern uint32_t obj_record_address;
extern uint32_t obj_upper_address;
void reset_object_state();

// Every reset above, in the order the driver runs them at start-up.
void reset_all_state();
