// The banner, the usage text, the options and the output files.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "output/layouts.h"
#include "platform/platform.h"
#include "source/text.h"

namespace {

// The banner puts two blanks between the version and the word after it.
const char* const version_text = MIRK_VERSION " ";

// The first head_length characters of head followed by the whole of tail,
// in a new text.
char* join(const char* head, size_t head_length, const char* tail)
{
    size_t tail_length = std::strlen(tail);
    auto* text = static_cast<char*>(std::malloc(head_length + tail_length + 1));
    if (text == nullptr)
        out_of_memory();
    std::memcpy(text, head, head_length);
    std::memcpy(text + head_length, tail, tail_length + 1);
    return text;
}

char option_letter(const char* argument) { return upper_case(argument[1]); }

bool is_help_request(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-?") == 0;
}

// Whether the two texts are equal but for the case of a..z.
bool same_letters(const char* a, const char* b)
{
    for (; *a != '\0' && upper_case(*a) == upper_case(*b); ++a, ++b) {
    }
    return *a == '\0' && *b == '\0';
}

// The options of more than a letter that take a value: from the argument
// after them, or (the long ones) after an '='.
constexpr const char* dependency_file_option = "-MF";
constexpr const char* symbol_file_option = "--sym";
constexpr const char* bnida_file_option = "--bnida";
constexpr const char* dependency_option = "-MD";
constexpr const char* warnings_fail_suffix = "error";  // -Werror

// The long option that argument is, by itself or with "=value", or none.
const char* long_option_of(const char* argument)
{
    for (const char* option : {symbol_file_option, bnida_file_option}) {
        size_t length = std::strlen(option);
        if (std::strncmp(argument, option, length) == 0 && (argument[length] == '\0' || argument[length] == '='))
            return option;
    }
    return nullptr;
}

// -MF alone, or with the file name joined to it.
bool is_dependency_file_option(const char* argument)
{
    return argument[0] == '-' && upper_case(argument[1]) == 'M' && upper_case(argument[2]) == 'F';
}

// How many of the arguments after argv[i] its option takes as its value:
// -I alone the next one unless that is an option; -MF, --sym and --bnida
// the next one, whatever it is.
int value_arguments(int argc, char** argv, int i)
{
    const char* argument = argv[i];
    if (i + 1 >= argc || argument[0] != '-')
        return 0;
    if (same_letters(argument, "-I"))
        return argv[i + 1][0] != '-' ? 1 : 0;
    if (same_letters(argument, dependency_file_option) || std::strcmp(argument, symbol_file_option) == 0 ||
        std::strcmp(argument, bnida_file_option) == 0)
        return 1;
    return 0;
}

// The value of a long option written with '=', or the next argument.
const char* long_option_value(int argc, char** argv, int i, const char* option)
{
    const char* after = argv[i] + std::strlen(option);
    if (*after == '=')
        return after[1] != '\0' ? after + 1 : nullptr;
    return i + 1 < argc ? argv[i + 1] : nullptr;
}

// What the command line names as outputs once it is read whole: each -L
// or -O opens the name it carries, or else the name the last one left
// (the derived name when none carried a name); the side outputs take the
// last name given for them. A dependency file without -MF is named after
// the object file, with its extension replaced by "d".
struct OutputNames {
    const char* listing;
    const char* object;
    bool listing_opened;
    bool object_opened;
    bool dependencies;  // -MD or -MF
    const char* side[side_output_count];
};

OutputNames scan_output_names(int argc, char** argv)
{
    OutputNames names{listing_name, object_name, false, false, false, {}};
    for (int i = 2; i < argc; i += 1 + value_arguments(argc, argv, i)) {
        const char* argument = argv[i];
        if (argument[0] != '-')
            continue;
        char letter = option_letter(argument);
        if (letter == 'L' || letter == 'O') {
            const char*& name = letter == 'L' ? names.listing : names.object;
            if (std::strlen(argument) > 2)
                name = argument + 2;
            (letter == 'L' ? names.listing_opened : names.object_opened) = true;
        } else if (same_letters(argument, dependency_option)) {
            names.dependencies = true;
        } else if (is_dependency_file_option(argument)) {
            const char* value = argument[3] != '\0' ? argument + 3 : i + 1 < argc ? argv[i + 1] : nullptr;
            if (value != nullptr) {
                names.dependencies = true;
                names.side[side_dependencies] = value;
            }
        } else if (const char* option = long_option_of(argument); option != nullptr) {
            const char* value = long_option_value(argc, argv, i, option);
            if (value != nullptr)
                names.side[option == symbol_file_option ? side_symbols : side_bnida] = value;
        }
    }
    return names;
}

// The dependency file's name for -MD without -MF: the object file's name
// with "d" for its extension, in a new text; none when the object file
// has no name (standard input as the source, standard output as the
// object file).
char* dependency_name_for(const char* object)
{
    if (object == nullptr || names_standard_output(object))
        return nullptr;
    int k = find_extension(object);
    return k > 0 ? join(object, static_cast<size_t>(k), "d") : join(object, std::strlen(object), ".d");
}

// Refuses, before anything is created, a run whose outputs would
// overwrite the source, two outputs that are one file (standard output
// included), and, with standard input as the source, an output without
// a name of its own.
void refuse_self_overwrite(const OutputNames& names)
{
    const char* outputs[2 + side_output_count] = {};
    if (names.listing_opened)
        outputs[0] = names.listing;
    if (names.object_opened)
        outputs[1] = names.object;
    for (int id = 0; id < side_output_count; ++id)
        outputs[2 + id] = id == side_dependencies && names.dependencies ? side_outputs[id].name : names.side[id];
    if (names.listing_opened && names.listing == nullptr)
        output_needs_name("-L");
    if (names.object_opened && names.object == nullptr)
        output_needs_name("-O");
    // The dependency rule names the object file.
    if (names.dependencies && (names.object == nullptr || names_standard_output(names.object)))
        output_needs_name("-O");
    if (names.dependencies && outputs[2] == nullptr)
        output_needs_name(dependency_option);
    FileIdentity input{};
    bool input_known = source_from_stdin && identity_of(stdin, input);
    for (int i = 0; i < 2 + side_output_count; ++i) {
        const char* name = outputs[i];
        if (name == nullptr)
            continue;
        FileIdentity named;
        bool over_source = source_from_stdin ? input_known && !names_standard_output(name) && identity_of_name(name, named) && named == input
                                             : same_file(name, source_name);
        if (over_source)
            cannot_create(name);
        for (int j = 0; j < i; ++j) {
            const char* other = outputs[j];
            if (other == nullptr)
                continue;
            bool both_standard = names_standard_output(name) && names_standard_output(other);
            if (both_standard || same_file(name, other))
                cannot_create(name);
        }
    }
}

// ---------------------------------------------------------------- what the command line ignores

// Why an argument is ignored, with the hint that goes with it.
enum class Ignored : uint8_t {
    unknown_option,
    near_option,    // close to an option that mirk knows
    object_named,   // a word after -O without a name
    listing_named,  // a word after -L without a name
    second_source,
    stray_word,
    first_only,    // --help, --version, -? after the first argument
    stdin_later,   // "-" after the first argument
    no_name,       // -D alone
    no_folder,     // -I alone
    no_file_name,  // -MF, --sym, --bnida at the end
};

struct IgnoredRow {
    Ignored why;
    const char* text;  // a format taking the argument or the option it hints at
};

// Each line is "mirk: ignored argument 'ARGUMENT': " and the text.
constexpr const char* ignored_head = "mirk: ignored argument '%s': ";
constexpr IgnoredRow ignored_rows[] = {
    {Ignored::unknown_option, "unknown option"},
    {Ignored::near_option, "unknown option; did you mean %s?"},
    {Ignored::object_named, "not an option; to name the object file, write -O%s"},
    {Ignored::listing_named, "not an option; to name the listing file, write -L%s"},
    {Ignored::second_source, "a second source; mirk assembles the first argument only"},
    {Ignored::stray_word, "not an option (options begin with -)"},
    {Ignored::first_only, "%s counts only as the first argument"},
    {Ignored::stdin_later, "standard input is read only as the source, the first argument"},
    {Ignored::no_name, "no name follows the letter (-DNAME or -DNAME=VALUE)"},
    {Ignored::no_folder, "no folder follows (-IFOLDER or -I FOLDER)"},
    {Ignored::no_file_name, "no file name follows"},
};

// The spellings that an unknown option is held against for its hint.
constexpr const char* known_spellings[] = {
    "--messages=gnu", "--messages=plain", "--sym", "--bnida", dependency_option, dependency_file_option, "-Werror",
};
// Edits (a character added, dropped or changed) that still make a hint.
constexpr size_t most_hint_edits = 2;

// The number of edits that turn a into b, letters of either case counting
// as one.
size_t edit_distance(const char* a, const char* b)
{
    size_t n = std::strlen(b);
    std::vector<size_t> row(n + 1);
    for (size_t j = 0; j <= n; ++j)
        row[j] = j;
    for (size_t i = 1; a[i - 1] != '\0'; ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= n; ++j) {
            size_t above = row[j];
            size_t change = diagonal + (upper_case(a[i - 1]) == upper_case(b[j - 1]) ? 0 : 1);
            row[j] = std::min({change, above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return row[n];
}

// The option that an unknown long option or -M option was likely meant
// as: one a few edits away, or one that it begins; none for the others.
const char* near_option(const char* argument)
{
    if (std::strncmp(argument, "--", 2) != 0 && upper_case(argument[1]) != 'M')
        return nullptr;
    const char* best = nullptr;
    size_t best_edits = most_hint_edits + 1;
    for (const char* known : known_spellings) {
        size_t edits = edit_distance(argument, known);
        // One begins the other: "--messages" for "--messages=gnu",
        // "--symbols" for "--sym".
        size_t length = std::min(std::strlen(argument), std::strlen(known));
        if (length >= 4 && std::strncmp(known, argument, length) == 0 && edits > most_hint_edits)
            edits = most_hint_edits;
        if (edits < best_edits && edits < std::strlen(known) / 2 + 1) {
            best = known;
            best_edits = edits;
        }
    }
    return best;
}

// Whether word, ignored, looks like the name of a source: it ends in
// ".asm", or it names a file there is, as it stands or as the source
// argument would ("prog" for prog.asm).
bool looks_like_source(const char* word)
{
    size_t length = std::strlen(word);
    if (length > 4 && same_letters(word + length - 4, ".asm"))
        return true;
    FileIdentity identity;
    return identity_of_name(word, identity) || identity_of_name((std::string(word) + ".asm").c_str(), identity);
}

// One line on standard error for an argument that the run ignores.
void say_ignored(const char* argument, Ignored why, const char* detail = "")
{
    for (const IgnoredRow& row : ignored_rows) {
        if (row.why != why)
            continue;
        std::fflush(console);
        std::fprintf(stderr, ignored_head, argument);
        std::fprintf(stderr, row.text, detail);
        std::fputc('\n', stderr);
    }
}

// The line for an option that nothing took.
void say_unknown_option(const char* argument)
{
    if (argument[1] == '\0')
        say_ignored(argument, Ignored::stdin_later);
    else if (is_help_request(argument) || std::strcmp(argument, "--version") == 0)
        say_ignored(argument, Ignored::first_only, argument);
    else if (const char* near = near_option(argument); near != nullptr)
        say_ignored(argument, Ignored::near_option, near);
    else
        say_ignored(argument, Ignored::unknown_option);
}

// The line for a word that is no option: after -O or -L without a name
// it was likely meant as that name.
void say_stray_word(int argc, char** argv, int i)
{
    const char* word = argv[i];
    const char* before = i > 2 ? argv[i - 1] : "";
    bool bare_output = before[0] == '-' && std::strlen(before) == 2 && (i < 4 || value_arguments(argc, argv, i - 2) == 0);
    if (bare_output && option_letter(before) == 'O')
        say_ignored(word, Ignored::object_named, word);
    else if (bare_output && option_letter(before) == 'L')
        say_ignored(word, Ignored::listing_named, word);
    else if (looks_like_source(word))
        say_ignored(word, Ignored::second_source);
    else
        say_ignored(word, Ignored::stray_word);
}

// The -T block of the usage text: the layouts of the E500 tools, each on
// the line of the block that its row gives, by its letter ("other" for the
// layout that every other letter chooses), and a ')' after the last.
void print_type_lines()
{
    int lines = 0;
    for (const LayoutRow& row : object_layouts)
        lines = row.type_line > lines ? row.type_line : lines;
    for (int n = 1; n <= lines; ++n) {
        for (const LayoutRow& row : object_layouts) {
            if (row.type_line != n)
                continue;
            const char letter[2] = {row.letter, '\0'};
            const char* shown = row.letter != '\0' ? letter : "other";
            const char* close = n == lines ? ")" : "";
            if (n == 1)
                std::printf(" -T[type]     : Object type (type=%s: %s%s\n", shown, row.help, close);
            else
                std::printf("%35s: %s%s\n", shown, row.help, close);
        }
    }
}

// The layouts that the -T block leaves out: the standard record formats.
void print_more_types()
{
    for (const LayoutRow& row : object_layouts)
        if (row.type_line == 0)
            std::printf(" -T%c          : %s\n", row.letter, row.help);
}

}  // namespace

int find_extension(const char* name)
{
    // Only a dot in the last path component counts; '/' separates folders
    // like the backslash. A drive letter ("C:prog") holds no dot, so it is
    // never taken for an extension, and the name keeps it whole.
    int b = 0;
    int d = -1;
    for (int i = 0; name[i] != '\0'; ++i) {
        if (name[i] == '\\' || name[i] == '/')
            b = i;
        if (name[i] == '.' && i >= b)
            d = i;
    }
    return d >= b && d >= 0 ? d + 1 : 0;
}

void derive_file_names(const char* argument, char** source, char** object, char** listing)
{
    int k = find_extension(argument);
    if (k > 0) {
        *source = copy_text(argument);
        *object = join(argument, static_cast<size_t>(k), "obj");
        *listing = join(argument, static_cast<size_t>(k), "lst");
    } else {
        size_t length = std::strlen(argument);
        *source = join(argument, length, ".asm");
        *object = join(argument, length, ".obj");
        *listing = join(argument, length, ".lst");
    }
}

void print_banner()
{
    std::fprintf(console, "\n");
    std::fprintf(console, "<<< MIRK Ver%s for CPU-SC62015 ", version_text);
    std::fprintf(console, "by the mirk developers >>>\n");
    std::fprintf(console, "\n");
}

void print_usage_text()
{
    std::printf(" USAGE:MIRK sourcefile[.ext] [options]\n");
    std::printf("\n");
    std::printf("   - OPTIONS -\n");
    std::printf("\n");
    std::printf(" -L[filename] : With listing file\n");
    std::printf(" -E[filename] : With error report file (use with -L)\n");
    std::printf(" -O[filename] : With object file\n");
    std::printf(" -S           : With symbol list (use with -L)\n");
    print_type_lines();
    std::printf(" -C           : Count line number\n");
    std::printf(" -W           : With warning\n");
    std::printf(" -H           : Hash off (use with -S)\n");
    std::printf("\n");
    std::printf("   ex. MIRK sourcefile -L -E -O -S -TZ -C -W -H ...full options\n");
    std::printf("\n");
    std::printf("   - MORE OPTIONS -\n");
    std::printf("\n");
    print_more_types();
    std::printf(" -I<folder>   : Look for INCLUDE files in folder too (also -I folder)\n");
    std::printf(" -D<name>[=expression] : Define name as with EQU (1 when no value)\n");
    std::printf(" -Q           : Quiet: only errors, warnings and the summary\n");
    std::printf(" -X           : Extra warnings for mistakes that pass silently\n");
    std::printf(" --messages=gnu : Errors and warnings as file:line: error: text\n");
    std::printf("                  on the standard error\n");
    std::printf(" --help, -h, -? : This text (as the only or first argument)\n");
    std::printf(" --version    : The version\n");
}

void print_usage()
{
    print_usage_text();
    abort_run();
}

bool answer_help_or_version(int argc, char** argv)
{
    if (argc < 2)
        return false;
    if (is_help_request(argv[1])) {
        print_banner();
        print_usage_text();
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("mirk %s\n", MIRK_VERSION);
        return true;
    }
    return false;
}

bool quiet_requested(int argc, char** argv)
{
    for (int i = 2; i < argc; i += 1 + value_arguments(argc, argv, i))
        if (argv[i][0] == '-' && option_letter(argv[i]) == 'Q')
            return true;
    return false;
}

void choose_console(int argc, char** argv)
{
    console = stdout;
    if (argc < 2)
        return;
    // The derived names of a source lead nowhere near standard output.
    OutputNames names = scan_output_names(argc, argv);
    bool taken = (names.listing_opened && names.listing != nullptr && names_standard_output(names.listing)) ||
                 (names.object_opened && names.object != nullptr && names_standard_output(names.object));
    for (const char* side : names.side)
        taken = taken || (side != nullptr && names_standard_output(side));
    if (taken)
        console = stderr;
}

namespace {

// The form of the messages, from the last --messages= argument: read
// before the other options, so that a fatal report of one of them (an
// output that cannot be created) comes in that form too.
void read_message_form(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--messages=gnu") == 0)
            messages_gnu = 1;
        else if (std::strcmp(argv[i], "--messages=plain") == 0)
            messages_gnu = 0;
    }
    keep_places = messages_gnu;
}

}  // namespace

void read_command_line(int argc, char** argv)
{
    if (argc < 2)
        print_usage();
    read_message_form(argc, argv);
    // Without -T the layout is that of a -T alone.
    object_layout = layout_of_letter('\0');
    if (std::strcmp(argv[1], standard_stream_name) == 0) {
        // Standard input has no name to derive the outputs' names from.
        source_from_stdin = 1;
        source_name = copy_text(standard_stream_name);
    } else {
        derive_file_names(argv[1], &source_name, &object_name, &listing_name);
    }
    OutputNames names = scan_output_names(argc, argv);
    if (names.side[side_dependencies] != nullptr)
        side_outputs[side_dependencies].name = copy_text(names.side[side_dependencies]);
    else if (names.dependencies)
        side_outputs[side_dependencies].name = dependency_name_for(names.object);
    for (SideOutputId id : {side_symbols, side_bnida})
        if (names.side[id] != nullptr)
            side_outputs[id].name = copy_text(names.side[id]);
    refuse_self_overwrite(names);

    for (int i = 2; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            say_stray_word(argc, argv, i);
            continue;
        }
        bool has_name = std::strlen(argument) > 2;
        switch (option_letter(argument)) {
        case 'L':
            write_listing = 1;
            if (has_name)
                listing_name = copy_text(argument + 2);
            // With standard input as the source, a bare -L before a named
            // one has no name yet; refuse_self_overwrite saw that a later
            // one gives it.
            if (listing_name != nullptr)
                open_output(true, listing_name);
            break;
        case 'O':
            write_object = 1;
            if (has_name)
                object_name = copy_text(argument + 2);
            if (object_name != nullptr)
                open_output(false, object_name);
            break;
        case 'E': errors_only_listing = 1; break;
        case 'S': list_symbols = 1; break;
        case 'T': {
            char c = argument[1] != '\0' ? argument[2] : '\0';
            object_layout = layout_of_letter(upper_case(c));
            break;
        }
        case 'C': show_count = 1; break;
        case 'W':
            show_warnings = 1;
            if (same_letters(argument + 2, warnings_fail_suffix))
                warnings_fail = 1;
            break;
        case 'H': hash_size = 1; break;
        // Read before the banner, by quiet_requested.
        case 'Q': quiet_run = 1; break;
        case 'I':
            // The folder is the rest of the argument, or else the next
            // argument unless that is an option.
            if (has_name)
                include_folders.push_back(argument + 2);
            else if (value_arguments(argc, argv, i) > 0)
                include_folders.push_back(argv[++i]);
            else
                say_ignored(argument, Ignored::no_folder);
            break;
        case 'D':
            if (has_name)
                define_arguments.push_back(argument);
            else
                say_ignored(argument, Ignored::no_name);
            break;
        case 'M':
            // The names were taken by scan_output_names.
            if (is_dependency_file_option(argument)) {
                if (value_arguments(argc, argv, i) > 0)
                    ++i;
                else if (argument[3] == '\0')
                    say_ignored(argument, Ignored::no_file_name);
            } else if (!same_letters(argument, dependency_option)) {
                say_unknown_option(argument);
            }
            break;
        case '-':
            // --messages= is read before the others, by read_message_form.
            if (std::strcmp(argument, "--messages=gnu") == 0 || std::strcmp(argument, "--messages=plain") == 0) {
            } else if (const char* option = long_option_of(argument); option != nullptr) {
                if (long_option_value(argc, argv, i, option) == nullptr)
                    say_ignored(argument, Ignored::no_file_name);
                i += value_arguments(argc, argv, i);
            } else {
                say_unknown_option(argument);
            }
            break;
        case 'X': warn_extra = 1; break;
        default: say_unknown_option(argument); break;
        }
    }
    for (int id = 0; id < side_output_count; ++id)
        if (side_outputs[id].name != nullptr)
            open_side_output(static_cast<SideOutputId>(id));
}
