// The listing and the object file. Each is written to a temporary file in
// its target's folder, made as the option is read, and renamed over the
// target at the end of the run: the object file only after a successful
// run, the listing after any run that got as far as assembling. A target
// that is no regular file is written directly. An abort or a signal that
// ends the run leaves no temporary file behind.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "report/report.h"

namespace fs = std::filesystem;

namespace {

// Names tried for a temporary file before the run gives up on it: another
// run writing the same target at the same moment may hold a name.
constexpr int temp_name_attempts = 16;
// The hexadecimal digits that tell the temporary files of a target apart.
constexpr int temp_name_digits = 6;
constexpr const char* temp_name_infix = ".mirk-";
// The longest name of a folder entry that the file systems in use allow.
constexpr size_t longest_entry_name = 255;

// Forgets the names of place; its temporary file is gone or in place.
void clear_place(OutputPlace& place)
{
    char* temp = place.temp_name;
    place.temp_name = nullptr;
    std::free(temp);
    std::free(place.target);
    place.target = nullptr;
    place.keep_on_abort = false;
}

// Removes the temporary file of place, if it has one, and forgets it.
void discard_place(OutputPlace& place)
{
    if (place.temp_name != nullptr)
        std::remove(place.temp_name);
    clear_place(place);
}

}  // namespace

// Renames the temporary file of place over its target. Where the system
// refuses the rename (a target in a folder of another user's, one mounted
// on its own, a temporary file on another file system) but the target
// can be written, the bytes are written into the target where it stands
// instead. False when neither works. A place without a temporary file has
// nothing to do.
bool put_output_in_place(OutputPlace& place)
{
    if (place.temp_name == nullptr)
        return true;
    std::error_code error;
    fs::rename(place.temp_name, place.target, error);
    if (error) {
        error.clear();
        bool copied = fs::exists(place.target, error) && !error &&
                      fs::copy_file(place.temp_name, place.target, fs::copy_options::overwrite_existing, error) && !error;
        discard_place(place);
        return copied;
    }
    clear_place(place);
    return true;
}

namespace {

// The temporary name for target with the given digits: the target's name
// with the infix and the digits added, or, where that would pass the
// longest name a folder entry may have, the infix and the digits alone in
// the target's folder.
std::string temporary_name(const std::string& target, const char* digits)
{
    size_t slash = target.find_last_of("/\\");
    size_t entry_start = slash == std::string::npos ? 0 : slash + 1;
    std::string suffix = std::string(temp_name_infix) + digits;
    if (target.size() - entry_start + suffix.size() <= longest_entry_name)
        return target + suffix;
    return target.substr(0, entry_start) + suffix;
}

// Creates a new file named for target (temporary_name), in binary mode
// and exclusively, so that no other file is ever opened under its name;
// sets place.temp_name before the file exists, so that a signal in
// between still finds it. None when no name can be made.
FILE* create_temporary_as(OutputPlace& place, const std::string& target)
{
    for (int attempt = 0; attempt < temp_name_attempts; ++attempt) {
        auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        char digits[temp_name_digits + 1];
        uint32_t mark = static_cast<uint32_t>(ticks ^ (ticks >> 24)) + static_cast<uint32_t>(attempt);
        std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(mark & 0xFFFFFF));
        place.temp_name = copy_text(temporary_name(target, digits).c_str());
        bool taken = false;
        FILE* file = create_new_file(place.temp_name, taken);
        if (file != nullptr)
            return file;
        char* temp = place.temp_name;
        place.temp_name = nullptr;
        std::free(temp);
        if (!taken)
            break;
    }
    return nullptr;
}

// The temporary file for target: in target's folder, or, where that
// folder takes no new file and the target exists, in the system's folder
// for temporary files, from which its bytes are written into the target
// at the end. None when neither can be made.
FILE* create_temporary(OutputPlace& place, const std::string& target, bool target_exists)
{
    FILE* file = create_temporary_as(place, target);
    if (file != nullptr || !target_exists)
        return file;
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error)
        return nullptr;
    return create_temporary_as(place, (folder / "mirk").string());
}

// The signal handler: removes the temporary files and ends the process by
// the same signal, as it would have ended without the handler.
void remove_temporary_files(int signal_number)
{
    for (const OutputPlace* place : {&listing_place, &object_place})
        if (place->temp_name != nullptr)
            std::remove(place->temp_name);
    for (const SideOutput& side : side_outputs)
        if (side.place.temp_name != nullptr)
            std::remove(side.place.temp_name);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Closes file, if open, and ends the run when a write that its buffer
// held back fails now: that must not end as a successful run. Standard
// output is flushed and left open.
void finish_output(FILE*& file, bool listing)
{
    if (file == nullptr)
        return;
    bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
    if (file != stdout)
        failed = std::fclose(file) != 0 || failed;
    file = nullptr;
    if (failed)
        output_io_error(listing);
}

// Closes an output of an ended run as it is: standard output is only
// flushed. False when a write fails now.
bool close_as_it_is(FILE* file)
{
    return file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
}

}  // namespace

void install_signal_cleanup()
{
    // A signal that the caller has the run ignore stays ignored.
    for (int signal_number : signals_that_end_a_run())
        if (std::signal(signal_number, remove_temporary_files) == SIG_IGN)
            std::signal(signal_number, SIG_IGN);
}

FILE* create_output(OutputPlace& place, const char* name)
{
    // Written in binary mode, so that the bytes are the same on every
    // system: a line ends in a line feed on Windows too.
    discard_place(place);
    FILE* file = nullptr;
    if (is_direct_output(name)) {
        file = std::fopen(name, "wb");
    } else {
        // A name whose links run in a loop leads to no file.
        std::string target = link_target(name);
        std::error_code error;
        fs::file_status status = fs::status(target, error);
        bool exists = !error && fs::exists(status);
        // A file that cannot be written is not replaced either.
        FILE* check = exists ? std::fopen(target.c_str(), "ab") : nullptr;
        if (check != nullptr)
            std::fclose(check);
        if (!target.empty() && (!exists || check != nullptr)) {
            place.target = copy_text(target.c_str());
            file = create_temporary(place, target, exists);
        }
        // The file put in place keeps the permissions of the one it replaces.
        if (file != nullptr && exists)
            fs::permissions(place.temp_name, status.permissions(), error);
    }
    if (file == nullptr)
        discard_place(place);
    return file;
}

bool names_standard_output(const char* name)
{
    if (std::strcmp(name, standard_stream_name) == 0)
        return true;
    FileIdentity out, named;
    return is_direct_output(name) && identity_of(stdout, out) && identity_of_name(name, named) && out == named;
}

FILE* open_named_output(OutputPlace& place, const char* name)
{
    if (std::strcmp(name, standard_stream_name) != 0)
        return create_output(place, name);
    discard_place(place);
    use_binary_mode(stdout);
    return stdout;
}

void open_output(bool listing, const char* name)
{
    FILE*& file = listing ? listing_file : object_file;
    OutputPlace& place = listing ? listing_place : object_place;
    // The file a repeated -L or -O opened before is no output of the run.
    if (file != nullptr && file != stdout)
        std::fclose(file);
    file = nullptr;
    file = open_named_output(place, name);
    if (file == nullptr)
        cannot_create(name);
    // Written a byte or a few at a time: the buffer is given, not left to
    // the library, which would otherwise pick its own small size.
    std::setvbuf(file, listing ? listing_buffer : object_buffer, _IOFBF, output_buffer_size);
}

void open_side_output(SideOutputId id)
{
    SideOutput& side = side_outputs[id];
    side.file = open_named_output(side.place, side.name);
    if (side.file == nullptr)
        cannot_create(side.name);
}

bool names_output_file(const char* name)
{
    for (OutputPlace* place : {&listing_place, &object_place}) {
        if (place->temp_name != nullptr && same_file(name, place->target)) {
            place->keep_on_abort = false;
            return true;
        }
    }
    for (const SideOutput& side : side_outputs)
        if (side.place.temp_name != nullptr && same_file(name, side.place.target))
            return true;
    return false;
}

bool is_output_file(const SourceFile* file)
{
    auto is_that_file = [file](FILE* out) {
        FileIdentity identity;
        return out != nullptr && out != stdout && identity_of(out, identity) && identity == file->identity;
    };
    for (FILE* out : {listing_file, object_file})
        if (is_that_file(out))
            return true;
    for (const SideOutput& side : side_outputs)
        if (is_that_file(side.file))
            return true;
    return false;
}

void finish_outputs()
{
    finish_output(object_file, false);
    finish_output(listing_file, true);
    // Two names that the spelling check could not join while neither file
    // existed (a folder mounted twice, a file system that ignores case)
    // may still be one file: once the listing is in place, the object
    // file's target is looked at before it is replaced.
    std::string object_target = object_place.target != nullptr ? object_place.target : "";
    std::string listing_target = listing_place.temp_name != nullptr ? listing_place.target : "";
    // The listing first: when the object file then cannot be put in
    // place, the run fails with the listing in place, as any failed run.
    if (!put_output_in_place(listing_place))
        output_io_error(true);
    // The files written whole come before the object file, so that a run
    // that fails on one of them leaves no new object for make to take.
    for (SideOutput& side : side_outputs) {
        if (side.file == nullptr)
            continue;
        bool failed = std::fflush(side.file) != 0 || std::ferror(side.file) != 0;
        failed = !close_as_it_is(side.file) || failed;
        side.file = nullptr;
        if (failed || !put_output_in_place(side.place))
            side_output_io_error(side.name);
    }
    FileIdentity listing, object;
    if (object_place.temp_name != nullptr && !listing_target.empty() &&
        identity_of_name(listing_target.c_str(), listing) && identity_of_name(object_target.c_str(), object) &&
        listing == object)
        cannot_create(object_name);
    if (!put_output_in_place(object_place))
        output_io_error(false);
}

void abandon_outputs()
{
    if (listing_file != nullptr) {
        list_write_pending();
        if (!close_as_it_is(listing_file))
            listing_place.keep_on_abort = false;
    }
    if (object_file != nullptr)
        close_as_it_is(object_file);
    listing_file = object_file = nullptr;
    for (OutputPlace* place : {&listing_place, &object_place}) {
        if (place->keep_on_abort)
            put_output_in_place(*place);
        else
            discard_place(*place);
    }
    // The files written whole at the end are never put in place by a run
    // that fails.
    for (SideOutput& side : side_outputs) {
        if (side.file != nullptr)
            close_as_it_is(side.file);
        side.file = nullptr;
        discard_place(side.place);
    }
}

void list_write_pending()
{
    if (list_pending_length == 0 || listing_file == nullptr)
        return;
    write_bytes(list_pending_text, static_cast<size_t>(list_pending_length), listing_file);
    list_pending_length = 0;
}
