// What the program needs of the operating system beyond the C++ standard
// library: the identity of files, the names that links lead to, opening a
// source without waiting on a FIFO, and stream writes without per-call
// locking. Each system has its
// own implementation file; everything else in the program uses only
// standard C++ and these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Two open handles on one file give equal identities.
struct FileIdentity {
    uint64_t device;
    uint64_t inode;
};

constexpr bool operator==(FileIdentity a, FileIdentity b) { return a.device == b.device && a.inode == b.inode; }

// What tells a file's contents from those of a later change: its size and
// the time of its last change, as the system keeps it.
struct FileVersion {
    uint64_t size;
    int64_t changed;
};

constexpr bool operator==(FileVersion a, FileVersion b) { return a.size == b.size && a.changed == b.changed; }

// The version of the file open in file; false when the system cannot tell.
bool version_of(FILE* file, FileVersion& version);

// Why a file could not be opened for reading.
enum class OpenFailure : uint8_t {
    none,
    missing,        // no file of that name
    not_regular,    // a folder, a device or a FIFO
    unreadable,     // the system refuses to open it for reading
    too_many_open,  // the process or the system has no more room for open files
};

// Opens name for reading when it is a regular file, without waiting for a
// writer when it is a FIFO; sets identity. None for a missing file, a
// folder, a device or a FIFO, with why set.
FILE* open_regular_file(const char* name, FileIdentity& identity, OpenFailure& why);

// The identity of an open stream; false when the system cannot tell.
bool identity_of(FILE* file, FileIdentity& identity);

// The identity of the file that name leads to; false when there is none.
bool identity_of_name(const char* name, FileIdentity& identity);

// Whether the two names are one file: by identity where both exist,
// otherwise by their resolved spellings, in which a link, a dangling one
// included, stands for the name it leads to.
bool same_file(const char* a, const char* b);

// The name that name leads to through its symbolic links, each followed
// in turn (a link's relative content is taken from the link's folder),
// a dangling link included: then the name of the missing file. name itself
// when it is no link; the empty text when the links run in a loop, or in
// a chain longer than the system follows.
std::string link_target(const char* name);

// The signals whose default action ends the process and that a handler
// can catch (SIGKILL and SIGSTOP cannot be caught).
const std::vector<int>& signals_that_end_a_run();

// Creates the file name for writing in binary mode, only when no file of
// that name exists (a link of that name, a dangling one too, counts as
// one), so that no other file is ever opened under it. None when it
// exists or cannot be made; exists then tells which.
FILE* create_new_file(const char* name, bool& exists);

// Whether an output of that name is written straight to it rather than
// to a file put in its place: true when name leads to something other
// than a regular file (a device, a FIFO, a folder) or names one of the
// system's streams such as /dev/stdout; false for a regular file or a
// name that leads to nothing yet.
bool is_direct_output(const char* name);

// A stream open for writing that drops everything written to it (the
// system's null device), or none when it cannot be opened.
FILE* open_null_output();

// Has one of the standard streams pass bytes unchanged: on Windows no
// CR is added before a line feed, none is taken away, and Ctrl-Z ends
// nothing. Elsewhere streams are so already.
void use_binary_mode(FILE* stream);

// Writes to a stream that only this program's one thread uses, without
// taking the stream's lock for every byte where the system allows it
// (glibc for all three; Windows and the other POSIX systems for single
// bytes, the calls that come most often).
#if defined(_WIN32)
inline void put_byte(int c, FILE* file)
{
    _fputc_nolock(c, file);
}
#else
inline void put_byte(int c, FILE* file)
{
    putc_unlocked(c, file);
}
#endif
#if defined(__GLIBC__)
inline void write_bytes(const void* data, size_t size, FILE* file)
{
    fwrite_unlocked(data, 1, size, file);
}
inline bool stream_failed(FILE* file) { return ferror_unlocked(file) != 0; }
#else
inline void write_bytes(const void* data, size_t size, FILE* file)
{
    std::fwrite(data, 1, size, file);
}
inline bool stream_failed(FILE* file) { return std::ferror(file) != 0; }
#endif

// The first c in text, or the NUL that ends text when it holds none: one
// scan where the C library has one for it, two otherwise.
#if defined(__GLIBC__)
inline const char* find_char_or_end(const char* text, int c)
{
    return strchrnul(text, c);
}
#else
inline const char* find_char_or_end(const char* text, int c)
{
    const char* found = std::strchr(text, c);
    return found != nullptr ? found : text + std::strlen(text);
}
#endif
