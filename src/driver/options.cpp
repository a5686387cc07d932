// The banner, the usage text, the options and the output files.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Refuses, before anything is created, a run whose output files would
// overwrite the source, or whose listing and object file are one file.
// Each -L or -O opens the name it carries, or else the name the last one
// left (the derived name when none carried a name).
void refuse_self_overwrite(int argc, char** argv)
{
    const char* listing = listing_name;
    const char* object = object_name;
    bool listing_opened = false;
    bool object_opened = false;
    for (int i = 2; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-')
            continue;
        char letter = option_letter(argument);
        if (letter != 'L' && letter != 'O')
            continue;
        const char*& name = letter == 'L' ? listing : object;
        if (std::strlen(argument) > 2)
            name = argument + 2;
        if (same_file(name, source_name))
            cannot_create(name);
        (letter == 'L' ? listing_opened : object_opened) = true;
    }
    if (listing_opened && object_opened && same_file(listing, object))
        cannot_create(object);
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
    std::printf("\n");
    std::printf("<<< MIRK Ver%s for CPU-SC62015 ", version_text);
    std::printf("by the mirk developers >>>\n");
    std::printf("\n");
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
    for (int i = 2; i < argc; ++i)
        if (argv[i][0] == '-' && option_letter(argv[i]) == 'Q')
            return true;
    return false;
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
}

}  // namespace

void read_command_line(int argc, char** argv)
{
    if (argc < 2)
        print_usage();
    read_message_form(argc, argv);
    // Without -T the layout is that of a -T alone.
    object_layout = layout_of_letter('\0');
    derive_file_names(argv[1], &source_name, &object_name, &listing_name);
    refuse_self_overwrite(argc, argv);

    for (int i = 2; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-')
            continue;
        bool has_name = std::strlen(argument) > 2;
        switch (option_letter(argument)) {
        case 'L':
            write_listing = 1;
            if (has_name)
                listing_name = copy_text(argument + 2);
            open_output(true, listing_name);
            break;
        case 'O':
            write_object = 1;
            if (has_name)
                object_name = copy_text(argument + 2);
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
        case 'W': show_warnings = 1; break;
        case 'H': hash_size = 1; break;
        // Read before the banner, by quiet_requested.
        case 'Q': quiet_run = 1; break;
        case 'I':
            // The folder is the rest of the argument, or else the next
            // argument unless that is an option.
            if (has_name)
                include_folders.push_back(argument + 2);
            else if (i + 1 < argc && argv[i + 1][0] != '-')
                include_folders.push_back(argv[++i]);
            break;
        case 'D':
            if (has_name)
                define_arguments.push_back(argument);
            break;
        // --messages= is read before the others, by read_message_form.
        case '-': break;
        case 'X': warn_extra = 1; break;
        default: break;
        }
    }
}
