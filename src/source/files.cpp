// The source files: opening the main file and the INCLUDE files, with the
// places an INCLUDE name is looked for, and releasing them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "report/report.h"
#include "source/source.h"

namespace {

bool is_folder_separator(char c) { return c == '/' || c == '\\'; }

// A name from the root of a file system, or with a drive letter.
bool is_absolute_name(const char* name)
{
    char c = name[0];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return is_folder_separator(c) || (letter && name[1] == ':');
}

// The length of the folder part of name, its last separator (or the colon
// of its drive letter) included; 0 for a name in the current folder.
size_t folder_length(const char* name)
{
    size_t length = 0;
    for (size_t i = 0; name[i] != '\0'; ++i)
        if (is_folder_separator(name[i]) || (i == 1 && name[i] == ':'))
            length = i + 1;
    return length;
}

}  // namespace

std::vector<std::string> include_places(const char* name, const char* includer)
{
    std::vector<std::string> places{name};
    if (is_absolute_name(name))
        return places;
    size_t own = folder_length(includer);
    if (own > 0)
        places.push_back(std::string(includer, own) + name);
    for (const char* folder : include_folders) {
        std::string place = folder;
        if (place.empty())
            continue;
        if (!is_folder_separator(place.back()) && place.back() != ':')
            place += '/';
        places.push_back(place + name);
    }
    return places;
}


std::string normal_file_name(const char* name)
{
    // A name from the current folder is taken from its full name.
    std::string text = name;
    if (!is_absolute_name(name)) {
        std::error_code error;
        std::string folder = std::filesystem::current_path(error).string();
        if (!error)
            text = folder + "/" + text;
    }
    // The separators and the parts of the name, the root (a leading
    // separator or a drive letter) kept apart.
    size_t root = 0;
    if (text.size() >= 2 && text[1] == ':')
        root = 2;
    bool from_top = root < text.size() && is_folder_separator(text[root]);
    size_t first = root;
    while (first < text.size() && is_folder_separator(text[first]))
        ++first;
    std::vector<std::string> parts;
    size_t start = first;
    for (size_t i = first; i <= text.size(); ++i) {
        if (i < text.size() && !is_folder_separator(text[i]))
            continue;
        std::string part = text.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (part != ".." || !from_top)
            parts.push_back(part);
    }
    std::string normal = text.substr(0, root) + (from_top ? "/" : "");
    for (size_t i = 0; i < parts.size(); ++i)
        normal += (i > 0 ? "/" : "") + parts[i];
    return normal;
}

namespace {

// Ends the run when the file open in file under name is not the file, or
// has not the contents, that name opened the first time.
void check_unchanged(const SourceFile* file, const char* name)
{
    FileVersion version{};
    if (!version_of(file->file, version))
        return;
    auto [seen, first] = sources_seen.try_emplace(name, SourceSeen{file->identity, version});
    if (!first && (!(seen->second.identity == file->identity) || !(seen->second.version == version)))
        source_changed(name);
}

}  // namespace

namespace {

// The text of the open document of name, none when it is not one.
const std::string* open_document_text(const char* name)
{
    if (open_documents == nullptr || open_documents->empty())
        return nullptr;
    auto found = open_documents->find(normal_file_name(name));
    return found != open_documents->end() ? &found->second : nullptr;
}

// A source whose lines are taken from text, which the record copies as
// its buffer, so the reader never asks a stream for more.
void fill_from_text(SourceFile* file, const std::string& text)
{
    size_t size = text.size();
    // The byte after the text is room for the NUL that bounds a scan.
    file->buffer = static_cast<char*>(std::malloc(size + 1));
    if (file->buffer == nullptr)
        out_of_memory();
    std::memcpy(file->buffer, text.data(), size);
    file->buffer[size] = '\0';
    file->buffer_start = 0;
    file->buffer_end = size;
    file->buffer_at_end = true;
}

// The name that reports give standard input as the source.
constexpr char stdin_source_name[] = "<stdin>";

// Reads standard input whole, once: every pass reads the source from its
// first line, and the stream cannot be read again.
void read_stdin_once()
{
    if (stdin_read)
        return;
    stdin_read = true;
    use_binary_mode(stdin);
    char block[1 << 16];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0)
        stdin_text.append(block, got);
    if (std::ferror(stdin))
        file_not_readable(stdin_source_name, {});
    // An editor's UTF-8 byte-order mark is no text of the first line.
    if (stdin_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        stdin_text.erase(0, 3);
}

// The main file read from standard input: its lines are taken from a
// copy of the text read, which the record owns as its buffer, so the
// reader never asks a stream for more.
void fill_from_stdin(SourceFile* file)
{
    read_stdin_once();
    fill_from_text(file, stdin_text);
    // An INCLUDE of the file that standard input comes from is one of
    // itself.
    identity_of(stdin, file->identity);
    file->name = copy_text(stdin_source_name);
}

// Notes a file the run read under the name it was found by, once, for
// the dependency file.
void note_file_read(const char* name)
{
    if (side_outputs[side_dependencies].name == nullptr)
        return;
    for (const std::string& seen : files_read)
        if (seen == name)
            return;
    files_read.emplace_back(name);
}

}  // namespace

bool open_source_file(SourceFile* file, const char* name, OpenFailure& why)
{
    if (const std::string* text = open_document_text(name); text != nullptr) {
        // The file on the disk, when there is one, is the same file to an
        // INCLUDE of it; one that is only in the editor is told apart by
        // its name.
        if (!identity_of_name(name, file->identity))
            file->identity = {UINT64_MAX, std::hash<std::string>{}(normal_file_name(name))};
        fill_from_text(file, *text);
        file->file = nullptr;
        return true;
    }
    file->file = open_regular_file(name, file->identity, why);
    return file->file != nullptr;
}

namespace {

// A SourceFile that holds no file yet.
SourceFile* blank_source_file()
{
    auto* file = static_cast<SourceFile*>(std::calloc(1, sizeof(SourceFile)));
    if (file == nullptr)
        out_of_memory();
    file->next_arg = 1;
    file->saved_local_level = 1;
    file->saved_pre_push_depth = 1;
    return file;
}

// A new SourceFile, opened on the first of places that opens, under the
// name of that place; none when none opens, with failure telling why.
SourceFile* open_first_place(std::vector<std::string> places, FileLookup& failure)
{
    SourceFile* file = blank_source_file();
    // The gravest reason a place gave is the one told: a file that is
    // there but cannot be read says more than the places where none is.
    failure.why = OpenFailure::missing;
    for (const std::string& place : places) {
        OpenFailure why = OpenFailure::none;
        if (!open_source_file(file, place.c_str(), why)) {
            if (why > failure.why)
                failure.why = why;
            continue;
        }
        file->name = static_cast<char*>(std::malloc(place.size() + 1));
        if (file->name == nullptr)
            out_of_memory();
        std::memcpy(file->name, place.c_str(), place.size() + 1);
        file->lasting_name = source_names.insert(place).first->c_str();
        if (file->file != nullptr)
            check_unchanged(file, file->name);
        note_file_read(file->name);
        return file;
    }
    release_source_file(file);
    failure.places = std::move(places);
    return nullptr;
}

[[noreturn]] void report_lookup_failure(const char* name, const FileLookup& failure)
{
    if (failure.why == OpenFailure::unreadable)
        file_not_readable(name, failure.places);
    if (failure.why == OpenFailure::too_many_open)
        too_many_open_files(name, failure.places);
    file_not_found(name, failure.places);
}

}  // namespace

SourceFile* open_included_file(const char* name, const SourceFile* includer, FileLookup& failure)
{
    return open_first_place(include_places(name, includer->name), failure);
}

SourceFile* new_source_file(const char* name, const SourceFile* includer)
{
    if (includer == nullptr && source_from_stdin) {
        SourceFile* file = blank_source_file();
        fill_from_stdin(file);
        return file;
    }
    FileLookup failure;
    SourceFile* file = includer != nullptr ? open_included_file(name, includer, failure)
                                           : open_first_place({name}, failure);
    if (file == nullptr)
        report_lookup_failure(name, failure);
    return file;
}

void release_source_file(SourceFile* file)
{
    // A file written while it was read is caught as it is closed.
    if (file->file != nullptr && file->name != nullptr)
        check_unchanged(file, file->name);
    if (file->file != nullptr)
        std::fclose(file->file);
    std::free(file->buffer);
    std::free(file->name);
    std::free(file);
}

