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

// Renames the temporary file of place over its target; false when the
// system refuses. A place without a temporary file has nothing to do.
bool put_in_place(OutputPlace& place)
{
    if (place.temp_name == nullptr)
        return true;
    std::error_code error;
    fs::rename(place.temp_name, place.target, error);
    if (error) {
        discard_place(place);
        return false;
    }
    clear_place(place);
    return true;
}

// Creates a new temporary file for target in target's folder, with mode
// and exclusively, so that no other file is ever opened under its name;
// sets place.temp_name before the file exists, so that a signal in
// between still finds it. None when no name can be made.
FILE* create_temporary(OutputPlace& place, const std::string& target, const char* mode)
{
    std::string exclusive = std::string(mode) + "x";
    for (int attempt = 0; attempt < temp_name_attempts; ++attempt) {
        auto ticks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        char digits[temp_name_digits + 1];
        uint32_t mark = static_cast<uint32_t>(ticks ^ (ticks >> 24)) + static_cast<uint32_t>(attempt);
        std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(mark & 0xFFFFFF));
        place.temp_name = copy_text((target + temp_name_infix + digits).c_str());
        errno = 0;
        FILE* file = std::fopen(place.temp_name, exclusive.c_str());
        if (file != nullptr)
            return file;
        bool taken = errno == EEXIST;
        char* temp = place.temp_name;
        place.temp_name = nullptr;
        std::free(temp);
        if (!taken)
            break;
    }
    return nullptr;
}

// The signal handler: removes the temporary files and ends the process by
// the same signal, as it would have ended without the handler.
void remove_temporary_files(int signal_number)
{
    for (const OutputPlace* place : {&listing_place, &object_place})
        if (place->temp_name != nullptr)
            std::remove(place->temp_name);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Closes file, if open, and ends the run when a write that its buffer
// held back fails now: that must not end as a successful run.
void finish_output(FILE*& file, bool listing)
{
    if (file == nullptr)
        return;
    bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
    failed = std::fclose(file) != 0 || failed;
    file = nullptr;
    if (failed)
        output_io_error(listing);
}

}  // namespace

void install_signal_cleanup()
{
    // A signal that the caller has the run ignore stays ignored.
    for (int signal_number : {SIGTERM, SIGINT
#ifdef SIGHUP
                              ,
                              SIGHUP
#endif
         })
        if (std::signal(signal_number, remove_temporary_files) == SIG_IGN)
            std::signal(signal_number, SIG_IGN);
}

FILE* create_output(OutputPlace& place, const char* name)
{
    // Written in binary mode, so that the bytes are the same on every
    // system: a line ends in a line feed on Windows too.
    const char* mode = "wb";
    discard_place(place);
    FILE* file = nullptr;
    if (is_direct_output(name)) {
        file = std::fopen(name, mode);
    } else {
        std::string target = link_target(name);
        std::error_code error;
        fs::file_status status = fs::status(target, error);
        bool exists = !error && fs::exists(status);
        // A file that cannot be written is not replaced either.
        FILE* check = exists ? std::fopen(target.c_str(), "ab") : nullptr;
        if (check != nullptr)
            std::fclose(check);
        if (!exists || check != nullptr) {
            place.target = copy_text(target.c_str());
            file = create_temporary(place, target, mode);
        }
        // The file put in place keeps the permissions of the one it replaces.
        if (file != nullptr && exists)
            fs::permissions(place.temp_name, status.permissions(), error);
    }
    if (file == nullptr)
        discard_place(place);
    return file;
}

bool put_output_in_place(OutputPlace& place) { return put_in_place(place); }

void open_output(bool listing, const char* name)
{
    FILE*& file = listing ? listing_file : object_file;
    OutputPlace& place = listing ? listing_place : object_place;
    // The file a repeated -L or -O opened before is no output of the run.
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    file = create_output(place, name);
    if (file == nullptr)
        cannot_create(name);
    // Written a byte or a few at a time: the buffer is given, not left to
    // the library, which would otherwise pick its own small size.
    std::setvbuf(file, listing ? listing_buffer : object_buffer, _IOFBF, output_buffer_size);
}

bool names_output_file(const char* name)
{
    for (OutputPlace* place : {&listing_place, &object_place}) {
        if (place->temp_name != nullptr && same_file(name, place->target)) {
            place->keep_on_abort = false;
            return true;
        }
    }
    return false;
}

bool is_output_file(const SourceFile* file)
{
    for (FILE* out : {listing_file, object_file}) {
        FileIdentity identity;
        if (out != nullptr && identity_of(out, identity) && identity == file->identity)
            return true;
    }
    return false;
}

void finish_outputs()
{
    finish_output(object_file, false);
    finish_output(listing_file, true);
    // The listing first: when the object file then cannot be put in
    // place, the run fails with the listing in place, as any failed run.
    if (!put_in_place(listing_place))
        output_io_error(true);
    if (!put_in_place(object_place))
        output_io_error(false);
}

void abandon_outputs()
{
    if (listing_file != nullptr) {
        list_write_pending();
        if (std::fclose(listing_file) != 0)
            listing_place.keep_on_abort = false;
    }
    if (object_file != nullptr)
        std::fclose(object_file);
    listing_file = object_file = nullptr;
    for (OutputPlace* place : {&listing_place, &object_place}) {
        if (place->keep_on_abort)
            put_in_place(*place);
        else
            discard_place(*place);
    }
}

void list_write_pending()
{
    if (list_pending_length == 0 || listing_file == nullptr)
        return;
    write_bytes(list_pending_text, static_cast<size_t>(list_pending_length), listing_file);
    list_pending_length = 0;
}
