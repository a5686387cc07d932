// The source files: opening the main file and the INCLUDE files, with the
// places an INCLUDE name is looked for, and releasing them.
#include <cstdlib>
#include <cstring>
#include <string>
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

// The places where an INCLUDE of name is looked for, in order: the name
// as given; unless it is absolute, then the name in the folder of the
// including file and in each -I folder. A place that repeats the name as
// given is left out.
std::vector<std::string> include_places(const char* name, const SourceFile* includer)
{
    std::vector<std::string> places{name};
    if (is_absolute_name(name))
        return places;
    size_t own = folder_length(includer->name);
    if (own > 0)
        places.push_back(std::string(includer->name, own) + name);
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

}  // namespace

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

bool open_source_file(SourceFile* file, const char* name, OpenFailure& why)
{
    file->file = open_regular_file(name, file->identity, why);
    return file->file != nullptr;
}

SourceFile* new_source_file(const char* name, const SourceFile* includer)
{
    auto* file = static_cast<SourceFile*>(std::calloc(1, sizeof(SourceFile)));
    if (file == nullptr)
        out_of_memory();
    file->next_arg = 1;
    file->saved_local_level = 1;
    file->saved_pre_push_depth = 1;
    std::vector<std::string> places = includer != nullptr ? include_places(name, includer) : std::vector<std::string>{name};
    // The message names the gravest reason a place gave: a file that is
    // there but cannot be read says more than the places where none is.
    OpenFailure gravest = OpenFailure::missing;
    for (const std::string& place : places) {
        OpenFailure why = OpenFailure::none;
        if (!open_source_file(file, place.c_str(), why)) {
            if (why > gravest)
                gravest = why;
            continue;
        }
        file->name = static_cast<char*>(std::malloc(place.size() + 1));
        if (file->name == nullptr)
            out_of_memory();
        std::memcpy(file->name, place.c_str(), place.size() + 1);
        file->lasting_name = source_names.insert(place).first->c_str();
        check_unchanged(file, file->name);
        return file;
    }
    release_source_file(file);
    if (gravest == OpenFailure::unreadable)
        file_not_readable(name, places);
    if (gravest == OpenFailure::too_many_open)
        too_many_open_files(name, places);
    file_not_found(name, places);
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

