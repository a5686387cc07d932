// The banner, the usage text, the options and the output files.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "platform/platform.h"

namespace {

const char* const version_text = "1.33 ";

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

char* copy_text(const char* text) { return join(text, std::strlen(text), ""); }

[[noreturn]] void cannot_create(const char* name)
{
    std::printf(" File cannot create. (%s)\n", name);
    std::printf(" Assemble aborted.\n");
    abort_run();
}

char option_letter(const char* argument)
{
    char c = argument[1];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Output files are opened in binary mode, so that their bytes are the same
// on every system: a line of the listing ends in a line feed on Windows
// too. They get a large buffer (listing_buffer and object_buffer): the
// listing and the object file are written a byte or a few at a time. The
// buffer is given, not left to the library, which would otherwise pick
// its own small size. Each kind of file has one; a repeated -L or -O
// closes the file that used it before the next one is created.
FILE* create_output(const char* name, char* buffer)
{
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr)
        cannot_create(name);
    std::setvbuf(file, buffer, _IOFBF, output_buffer_size);
    return file;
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

void print_usage()
{
    std::printf(" USAGE:MIRK sourcefile[.ext] [options]\n");
    std::printf("\n");
    std::printf("   - OPTIONS -\n");
    std::printf("\n");
    std::printf(" -L[filename] : With listing file\n");
    std::printf(" -E[filename] : With error report file (use with -L)\n");
    std::printf(" -O[filename] : With object file\n");
    std::printf(" -S           : With symbol list (use with -L)\n");
    std::printf(" -T[type]     : Object type (type=Z: QEV format\n");
    std::printf("                                  B: Binary format\n");
    std::printf("                                  H: Hexadecimal format\n");
    std::printf("                                  F: WOB format\n");
    std::printf("                              other: Binary format w/header)\n");
    std::printf(" -C           : Count line number\n");
    std::printf(" -W           : With warning\n");
    std::printf(" -H           : Hash off (use with -S)\n");
    std::printf("\n");
    std::printf("   ex. MIRK sourcefile -L -E -O -S -TZ -C -W -H ...full options\n");
    abort_run();
}

void read_command_line(int argc, char** argv)
{
    if (argc < 2)
        print_usage();
    object_type = 0;
    derive_file_names(argv[1], &source_name, &object_name, &listing_name);
    refuse_self_overwrite(argc, argv);

    for (int i = 2; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-')
            continue;
        bool has_name = std::strlen(argument) > 2;
        switch (option_letter(argument)) {
        case 'L':
            opt_L = 1;
            if (has_name)
                listing_name = copy_text(argument + 2);
            if (listing_file != nullptr)
                std::fclose(listing_file);
            listing_file = nullptr;
            listing_file = create_output(listing_name, listing_buffer);
            break;
        case 'O':
            opt_O = 1;
            if (has_name)
                object_name = copy_text(argument + 2);
            if (object_file != nullptr)
                std::fclose(object_file);
            object_file = nullptr;
            object_file = create_output(object_name, object_buffer);
            break;
        case 'E': opt_E = 1; break;
        case 'S': opt_S = 1; break;
        case 'T': {
            char c = argument[1] != '\0' ? argument[2] : '\0';
            object_type = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            break;
        }
        case 'C': opt_C = 1; break;
        case 'W': opt_W = 1; break;
        case 'H': hash_size = 1; break;
        default: break;
        }
    }
}
