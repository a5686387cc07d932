// Definitions of the global state and its reset functions.
#include "state.h"

#include <cstdlib>
#include <cstring>

int write_listing, write_object, list_symbols, show_count, errors_only_listing, show_warnings;
int warn_extra;
int hash_size = 64;
ObjectLayout object_layout;
char* source_name;
char* object_name;
char* listing_name;
FILE* listing_file;
FILE* object_file;
int quiet_run;
int messages_gnu;
int keep_places;
std::vector<const char*> include_folders;
std::vector<const char*> define_arguments;
char listing_buffer[output_buffer_size];
char object_buffer[output_buffer_size];
OutputPlace listing_place;
OutputPlace object_place;
FILE* console = stdout;
int warnings_fail;
int source_from_stdin;
SideOutput side_outputs[side_output_count];

void reset_options()
{
    write_listing = write_object = list_symbols = show_count = errors_only_listing = show_warnings = 0;
    warn_extra = 0;
    hash_size = 64;
    object_layout = ObjectLayout::header;
    source_name = object_name = listing_name = nullptr;
    listing_file = object_file = nullptr;
    quiet_run = messages_gnu = keep_places = 0;
    include_folders.clear();
    define_arguments.clear();
    listing_place = object_place = OutputPlace{};
    console = stdout;
    warnings_fail = source_from_stdin = 0;
    for (SideOutput& side : side_outputs)
        side = SideOutput{};
}

Pass pass;
char line[line_buffer_size];
int col;
ErrorCode line_err;
int label_on_line;
int label_def_lookup;
long total_lines;
int end_reached;
SourceFile* cur_file;
LabelRecord* cur_label;
LabelRecord* found_label;
int equ_pending, equ_changed;
LabelRecord* suspicious_equ;
int32_t loc, org_start;
int org_seen;
const char* define_being_read;
std::vector<const LabelRecord*> define_labels;
uint32_t loc_wraps;
uint32_t pass_serial;
uint64_t prebyte_end = no_prebyte_end;

void reset_driver_state()
{
    pass = Pass::labels;
    std::memset(line, 0, sizeof line);
    col = 1;
    line_err = ErrorCode::none;
    label_on_line = label_def_lookup = 0;
    total_lines = 0;
    end_reached = 0;
    cur_file = nullptr;
    cur_label = found_label = nullptr;
    equ_pending = equ_changed = 0;
    suspicious_equ = nullptr;
    loc = org_start = 0;
    org_seen = 0;
    define_being_read = nullptr;
    define_labels.clear();
    loc_wraps = 0;
    pass_serial = 0;
    prebyte_end = no_prebyte_end;
}

int fatal_seen;
ErrorCode extra_warning;
long extra_warning_line;
std::string message_text;
Culprit culprit;
void (*report_sink)(const GnuReport& report);
void (*abort_handler)();

void reset_report_state()
{
    fatal_seen = 0;
    extra_warning = ErrorCode::none;
    extra_warning_line = 0;
    message_text.clear();
    culprit.code = ErrorCode::none;
    culprit.column = 0;
}

uint8_t label_char_class[256];
uint8_t ident_char_class[256];

std::unordered_map<std::string, SourceSeen> sources_seen;

std::vector<std::string> files_read;
std::string stdin_text;
bool stdin_read;
std::unordered_set<std::string> source_names;
const std::unordered_map<std::string, std::string>* open_documents;

void reset_source_state()
{
    sources_seen.clear();
    files_read.clear();
    stdin_text.clear();
    stdin_read = false;
    source_names.clear();
}

KeywordSlot keyword_index[keyword_index_size];

// Has to run before register_keywords. Static storage starts with id 0, which is a real keyword id
// (kw_mv), and slot_for ends its probe only at a matching key or a negative id; in an index of
// zeroed slots the search for a keyword would never end. Until register_keywords runs again, every
// lookup gives -1.
void reset_keyword_state()
{
    for (KeywordSlot& slot : keyword_index)
        slot = {0, 0, -1};
}

LabelRecord* root_label;
LabelRecord* block_stack[max_block_levels + 1];
int local_level = 1;
int scope_on;
uint32_t label_table_count;
LabelSlot* label_index;
uint32_t label_index_mask;
uint32_t label_index_count;
char* label_arena_next;
size_t label_arena_left;
char* label_arena_chunks;

void reset_label_state()
{
    label_arena_next = nullptr;
    label_arena_left = 0;
    label_arena_chunks = nullptr;
    label_table_count = 0;
    std::free(label_index);
    label_index = nullptr;
    label_index_mask = 0;
    label_index_count = 0;
    root_label = nullptr;
    for (LabelRecord*& entry : block_stack)
        entry = nullptr;
    start_pass_labels();
}

void start_pass_labels()
{
    // Level 1 is the outermost level, because entry 0 of block_stack is not used.
    local_level = 1;
    scope_on = 0;
}

int expr_undefined;
int expr_self_ref;
char expr_op_stack[expr_stack_slots + 1];
int32_t expr_value_stack[expr_stack_slots + 1];
int expr_op_top;
int expr_value_top;
int expr_skip_from;

void reset_expr_state()
{
    expr_undefined = expr_self_ref = 0;
    expr_skip_from = 0;
    std::memset(expr_op_stack, 0, sizeof expr_op_stack);
    std::memset(expr_value_stack, 0, sizeof expr_value_stack);
    expr_op_top = expr_value_top = 0;
}

uint8_t base_opcode;
int auto_prebyte;

std::vector<uint32_t> call_targets;

void reset_encode_state()
{
    base_opcode = 0;
    auto_prebyte = 0;
    call_targets.clear();
}

uint8_t pre_push_stack[max_pre_push + 1];
int pre_push_depth = 1;
unsigned local_auto_counter;
SourceFile* new_file;
LabelRecord lost_block_owner;
std::unordered_set<const LabelRecord*> filled_in_equ_pass;
uint32_t yielding_directives_run;
std::map<IncludedBytesKey, std::vector<uint8_t>> included_bytes;

void reset_directive_state()
{
    std::memset(pre_push_stack, 0, sizeof pre_push_stack);
    start_pass_directives();
    new_file = nullptr;
    lost_block_owner = LabelRecord{};
    filled_in_equ_pass.clear();
    yielding_directives_run = 0;
    included_bytes.clear();
}

void start_pass_directives()
{
    pre_push_depth = 1;
    local_auto_counter = 0;
}

int if_depth;
int if_skip_from;
bool if_else_seen[max_if_levels + 1];
int skipping_macro_body;

// This whole group is per-pass state, so the full reset and the start of a pass are the same work.
void reset_conditional_state() { start_pass_conditional(); }

void start_pass_conditional()
{
    if_depth = 0;
    if_skip_from = 0;
    std::memset(if_else_seen, 0, sizeof if_else_seen);
    skipping_macro_body = 0;
}

ReptFrame rept_frames[max_rept_levels + 1];
int rept_depth;
int rept_collecting;
ReptCollection rept_collection;

void reset_rept_state()
{
    // Replacing the frame also drops its recorded body lines. start_pass_rept does not touch the
    // frames: it sets the depth to 0, and old lines stay in them until something overwrites them.
    for (ReptFrame& frame : rept_frames)
        frame = ReptFrame{};
    start_pass_rept();
}

void start_pass_rept()
{
    rept_depth = 0;
    rept_collecting = 0;
    rept_collection = ReptCollection{};
}

MacroRecord* macro_list;
MacroCall macro_calls[max_macro_depth + 1];
int macro_depth;
const MacroRecord* too_deep_macro;
int64_t nested_macro_lines;
std::vector<char*> kept_call_files;
LineSource line_fed_from;
SourcePlace rept_line_place;

void reset_macro_state()
{
    macro_list = nullptr;
    too_deep_macro = nullptr;
    nested_macro_lines = 0;
    for (char* name : kept_call_files)
        std::free(name);
    kept_call_files = {};
    for (MacroCall& call : macro_calls) {
        for (char* text : call.args)
            std::free(text);
        call = MacroCall{};
    }
    line_fed_from = LineSource::file;
    rept_line_place = {};
    start_pass_macros();
}

void start_pass_macros() { macro_depth = 0; }

int list_line_pending;
int list_bytes_on_line;
char list_source_copy[line_buffer_size];
size_t list_source_length;
int list_comment_mode;
char list_pending_text[list_line_room];
int list_pending_length;
void (*listing_line_sink)(const char* text, size_t length);

void reset_listing_state()
{
    list_pending_length = 0;
    list_line_pending = 0;
    list_bytes_on_line = 0;
    list_source_copy[0] = '\0';
    list_source_length = 0;
    list_comment_mode = 0;
}

uint8_t object_header[16] = {0xFF, 0x00, 0x06, 0x01, 0x10, 0, 0, 0,
                             0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00, 0x0F};
int obj_bytes_on_line;
// Eight bits wide, so the sum wraps modulo 256: 0xF0 plus 0x20 leaves 0x10.
uint8_t obj_line_sum;
uint8_t obj_record[obj_record_bytes];
uint32_t obj_record_address;
uint32_t obj_upper_address;

void reset_object_state()
{
    // Only bytes 5 to 10 go back to 0. The others keep the values of the initializer, so a change
    // made to them elsewhere would outlast a reset.
    for (int i = 5; i <= 10; ++i)
        object_header[i] = 0;
    obj_bytes_on_line = 0;
    obj_line_sum = 0;
    std::memset(obj_record, 0, sizeof obj_record);
    obj_record_address = obj_upper_address = 0;
}

void reset_all_state()
{
    reset_options();
    reset_driver_state();
    reset_report_state();
    reset_source_state();
    reset_keyword_state();
    reset_label_state();
    reset_expr_state();
    reset_encode_state();
    reset_directive_state();
    reset_conditional_state();
    reset_rept_state();
    reset_macro_state();
    reset_listing_state();
    reset_object_state();
}
