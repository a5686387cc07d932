// The fuzzing target: runs mirk on a command line and a set of files that
// one fuzz input describes, as the program does, and turns every broken
// promise into an abort that the fuzzer records as a crash.
//
// The input format: line 1 is the command line after the program name,
// split at blanks ("..." quotes one argument). The lines after it are the
// files of the run's folder, each started by a directive line:
//
//   @file NAME             a file; its bytes are the lines up to the next
//                          directive (or the end of the input)
//   @link NAME -> TARGET   a symbolic link to TARGET, which may be missing
//   @hard NAME -> TARGET   a hard link to the file TARGET, made before it
//
// Text between line 1 and the first directive is the source that the
// first argument names (with .asm added as mirk adds it). Names are
// relative, without a ".." component, at most 64 bytes (a folder is made
// for a name with a "/"); the output options may also name /dev/null and
// /dev/full. An input that breaks these rules or asks for more than 32
// files or 24 arguments is skipped. For example:
//
//   main.asm -Linc.asm -O -TB
//           INCLUDE inc.asm
//           END
//   @file inc.asm
//           NOP
//   @link main.lst -> main.obj
//
// The properties checked after every input:
// - the exit status is 0 or 1, and no sanitizer reports anything;
// - every file of the input is as it was, byte for byte (a link still a
//   link to the same name), unless the run never read it and an output
//   option names it: then it was the run's to overwrite;
// - the listing and the object file are not one file (one a link to the
//   other, or both one new file);
// - the run leaves no file besides the input's and those that its output
//   options name.
// Two faults found by earlier runs, and mended since, count apart instead
// of crashing, so that a return of either is counted and kept without
// hiding other findings: an output that overwrites a file the run read
// (an output named as an INCLUDE file), and a listing and an object file
// merged through a symbolic link. With MIRK_FUZZ_KNOWN set to
// a folder, the harness writes each process's counts there, and the first
// few inputs of each kind. With MIRK_FUZZ_ABORT_ON set to "overwrite" or
// "merge", that kind crashes instead, so that afl-tmin can shrink it.
//
// The output files may grow to a few megabytes only: a write past that
// fails as on a full device, which mirk must report as an I/O error. So a
// DS of two gigabytes ends quickly, through the path it takes on a small
// disk.
//
// Ways to run it (the folder of the run is the current folder, which must
// be empty at the first start: it is emptied before every input,
// and marked as the harness's with a file .mirk_fuzz_scratch; with
// MIRK_FUZZ_FOLDER set, that folder instead, as afl-tmin needs):
//   mirk_fuzz                    under afl-fuzz, many inputs per process
//                                (persistent mode: 100000, or as many as
//                                MIRK_FUZZ_LOOP says, 1 for a process per
//                                input); outside it, one input from
//                                standard input
//   mirk_fuzz FILE               one input from FILE
//   mirk_fuzz --replay OUT FILE...
//                                runs each input in one process, in the
//                                folder OUT/N (N counting from 1), and
//                                leaves there what the run left, with the
//                                console text in OUT/N.console and the
//                                exit status in OUT/N.status
//   mirk_fuzz --unpack DIR FILE  only writes the files of the input into
//                                DIR and prints the arguments, one a line
//   mirk_fuzz --repeat N FILE... runs the inputs N times over in one
//                                process and prints the resident memory and
//                                the open descriptors as it goes
//
// Each run's heap and open streams are released after it, and an abort
// (the one exit of an aborted run) returns to the harness: the library's
// calls of malloc, calloc, realloc, free, fopen, fdopen, fclose and exit
// are wrapped by the linker for this (see CMakeLists.txt). No atexit
// handler runs between two inputs: whatever an aborted run must undo on
// its way out (a temporary file, say) has to be undone before its exit.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "driver/driver.h"
#include "harness.h"
#include "source/text.h"

#ifdef __AFL_FUZZ_TESTCASE_LEN
__AFL_FUZZ_INIT();
#endif

namespace {

constexpr rlim_t output_limit = 4 << 20;
constexpr size_t max_entries = 32;
constexpr size_t max_arguments = 24;
constexpr size_t max_name_length = 64;
constexpr size_t max_input_size = 1 << 20;
constexpr int saved_known_inputs = 3;

bool identity_of_name(const std::string& name, FileIdentity& identity)
{
    struct stat info;
    if (stat(name.c_str(), &info) != 0)
        return false;
    identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

// ---------------------------------------------------------------- the input

struct Entry {
    enum Kind { file,
                symlink,
                hard } kind;
    std::string name;
    std::string target;  // of a link
    std::string bytes;   // of a file
};

struct Input {
    std::vector<std::string> arguments;
    std::vector<Entry> entries;
};

// The name without "." components and doubled slashes, so that two
// spellings of one path in the folder compare equal.
std::string normal_name(const std::string& name)
{
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        std::string part = name.substr(start, slash - start);
        if (!part.empty() && part != ".")
            out += (out.empty() ? "" : "/") + part;
        start = slash + 1;
    }
    return out;
}

// A name that stays inside the run's folder, whatever the links in it:
// relative, without a ".." component.
bool is_safe_name(const std::string& name)
{
    if (name.empty() || name.size() > max_name_length || name[0] == '/' || normal_name(name).empty() ||
        name.find('\0') != std::string::npos)
        return false;
    return ("/" + name + "/").find("/../") == std::string::npos;
}

char option_letter(const std::string& argument)
{
    return argument.size() >= 2 && argument[0] == '-' ? upper_case(argument[1]) : 0;
}

// The names the run's source and outputs take: the source named by the
// first argument, then every name an -L or -O opens, as mirk reads them.
struct RunNames {
    std::string source;
    std::vector<std::string> outputs;
};

RunNames run_names(const std::vector<std::string>& arguments)
{
    RunNames names;
    if (arguments.empty())
        return names;
    char *source = nullptr, *object = nullptr, *listing = nullptr;
    derive_file_names(arguments[0].c_str(), &source, &object, &listing);
    names.source = source;
    std::string listing_name = listing, object_name = object;
    std::free(source);
    std::free(object);
    std::free(listing);
    for (size_t i = 1; i < arguments.size(); ++i) {
        char letter = option_letter(arguments[i]);
        if (letter != 'L' && letter != 'O')
            continue;
        std::string& name = letter == 'L' ? listing_name : object_name;
        if (arguments[i].size() > 2)
            name = arguments[i].substr(2);
        names.outputs.push_back(name);
    }
    return names;
}

bool parse_link(const std::string& text, Entry& entry)
{
    std::vector<std::string> words = split_arguments(text);
    if (words.size() == 3 && words[1] == "->")
        words.erase(words.begin() + 1);
    if (words.size() != 2)
        return false;
    entry.name = words[0];
    entry.target = words[1];
    return is_safe_name(entry.target);
}

// Reads an input; false for one that the harness skips.
bool parse_input(const char* data, size_t size, Input& input)
{
    std::string text(data, size);
    size_t end = text.find('\n');
    input.arguments = split_arguments(text.substr(0, end));
    if (input.arguments.size() > max_arguments)
        return false;
    if (!input.arguments.empty()) {
        if (!is_safe_name(input.arguments[0]))
            return false;
        for (const std::string& name : run_names(input.arguments).outputs)
            if (name != "/dev/null" && name != "/dev/full" && !is_safe_name(name))
                return false;
    }

    // The text before the first directive, if any, is the source.
    std::string source_text;
    input.entries.reserve(max_entries + 1);  // so that current stays valid
    std::string* current = &source_text;
    size_t at = end == std::string::npos ? text.size() : end + 1;
    while (at < text.size()) {
        size_t next = text.find('\n', at);
        size_t stop = next == std::string::npos ? text.size() : next + 1;
        std::string line = text.substr(at, stop - at);
        std::string body = line.substr(0, line.find_first_of("\r\n"));
        at = stop;
        Entry entry{Entry::file, {}, {}, {}};
        if (body.rfind("@file ", 0) == 0) {
            std::vector<std::string> words = split_arguments(body.substr(6));
            if (words.size() != 1)
                return false;
            entry.name = words[0];
        } else if (body.rfind("@link ", 0) == 0 || body.rfind("@hard ", 0) == 0) {
            entry.kind = body[1] == 'l' ? Entry::symlink : Entry::hard;
            if (!parse_link(body.substr(6), entry))
                return false;
        } else {
            if (current != nullptr)
                *current += line;
            continue;
        }
        if (!is_safe_name(entry.name) || input.entries.size() == max_entries)
            return false;
        input.entries.push_back(entry);
        current = entry.kind == Entry::file ? &input.entries.back().bytes : nullptr;
    }
    if (!source_text.empty() && !input.arguments.empty())
        input.entries.insert(input.entries.begin(),
                             Entry{Entry::file, run_names(input.arguments).source, {}, source_text});
    for (size_t i = 0; i < input.entries.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (normal_name(input.entries[i].name) == normal_name(input.entries[j].name))
                return false;
    return true;
}

// ---------------------------------------------------------------- the folder

void write_text(const std::string& name, const std::string& text)
{
    if (FILE* f = __real_fopen(name.c_str(), "wb"); f != nullptr) {
        std::fwrite(text.data(), 1, text.size(), f);
        __real_fclose(f);
    }
}

void make_parent_folders(const std::string& name)
{
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        mkdir(name.substr(0, slash).c_str(), 0755);
}

bool read_whole(const std::string& name, std::string& bytes)
{
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return true;
}

// An entry as it stands in the folder: what the checks compare after the
// run.
struct Made {
    const Entry* entry;
    bool is_link;
    std::string link_target;
    bool readable;  // a regular file is reached by the name
    std::string bytes;
    bool has_identity;
    FileIdentity identity;
};

// With bytes false, only what the name is: a link or not, and the
// identity of the file it leads to.
Made look_at(const Entry* entry, bool bytes = true)
{
    Made made{entry, false, {}, false, {}, false, {}};
    struct stat info;
    if (lstat(entry->name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        made.is_link = true;
        char buffer[4096];
        ssize_t n = readlink(entry->name.c_str(), buffer, sizeof buffer);
        if (n > 0)
            made.link_target.assign(buffer, static_cast<size_t>(n));
    }
    if (bytes)
        made.readable = read_whole(entry->name, made.bytes);
    made.has_identity = identity_of_name(entry->name, made.identity);
    return made;
}

// Makes the input's files in the current folder; the entries that cannot
// be made (a hard link to a missing file, a name under a file) are left
// out of what is checked.
std::vector<Made> make_files(const Input& input)
{
    std::vector<const Entry*> made_entries;
    for (const Entry& entry : input.entries) {
        make_parent_folders(entry.name);
        bool ok = false;
        switch (entry.kind) {
        case Entry::file: {
            int fd = open(entry.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ok = write(fd, entry.bytes.data(), entry.bytes.size()) == static_cast<ssize_t>(entry.bytes.size());
                close(fd);
            }
            break;
        }
        case Entry::symlink: ok = symlink(entry.target.c_str(), entry.name.c_str()) == 0; break;
        case Entry::hard: ok = link(entry.target.c_str(), entry.name.c_str()) == 0; break;
        }
        if (ok)
            made_entries.push_back(&entry);
    }
    std::vector<Made> made;
    for (const Entry* entry : made_entries)
        made.push_back(look_at(entry));
    return made;
}

// The mark of a folder that the harness may empty: it refuses to run in
// a folder that holds files without it, such as a checkout.
const char* const scratch_mark = ".mirk_fuzz_scratch";

// Makes the current folder the harness's, or refuses.
void claim_folder()
{
    if (access(scratch_mark, F_OK) == 0)
        return;
    DIR* dir = opendir(".");
    bool empty = true;
    if (dir != nullptr) {
        while (dirent* entry = readdir(dir))
            empty = empty && (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0);
        closedir(dir);
    }
    if (dir == nullptr || !empty) {
        std::fprintf(stderr, "mirk_fuzz: run me in an empty folder: I empty it after every input\n");
        __real_exit(2);
    }
    write_text(scratch_mark, "");
}

int remove_one(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    return 0;
}

void empty_folder()
{
    DIR* dir = opendir(".");
    if (dir == nullptr)
        return;
    std::vector<std::string> folders;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, scratch_mark) == 0)
            continue;
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN || unlink(name) != 0)
            folders.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : folders)
        nftw(name.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

void list_files(const std::string& folder, std::vector<std::string>& out)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
            (folder.empty() && std::strcmp(entry->d_name, scratch_mark) == 0))
            continue;
        std::string name = folder.empty() ? entry->d_name : folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            list_files(name, out);
        else
            out.push_back(name);
    }
    closedir(dir);
}

// ---------------------------------------------------------------- the checks

enum class Verdict { good,
                     known_overwrite,
                     known_merge };
const char* const known_names[] = {"", "overwrite", "merge"};

struct Counts {
    unsigned long inputs = 0;
    unsigned long skipped = 0;
    unsigned long known[3] = {0, 0, 0};
};
Counts counts;

[[noreturn]] void broken(const char* what, const std::string& name)
{
    std::fprintf(stderr, "mirk_fuzz: %s%s%s\n", what, name.empty() ? "" : ": ", name.c_str());
    std::fflush(stderr);
    std::abort();
}

// Whether the path name is folder or lies under it.
bool is_within(const std::string& name, const std::string& folder)
{
    std::string n = normal_name(name), f = normal_name(folder);
    return n == f || n.rfind(f + "/", 0) == 0;
}

bool was_read(const Made& made)
{
    if (!made.has_identity)
        return false;
    for (const FileIdentity& identity : run.read)
        if (identity == made.identity)
            return true;
    return false;
}

struct Outcome {
    int status;
    bool listing, object;  // opened by the run
    std::string listing_name, object_name;
};

Verdict check_run(const Input& input, const std::vector<Made>& made, const RunNames& names,
                  const std::vector<Made>& outputs_before, const Outcome& outcome)
{
    if (outcome.status != 0 && outcome.status != 1)
        broken("exit status", std::to_string(outcome.status));

    Verdict verdict = Verdict::good;
    // Every file of the input as it was, or the run's to overwrite.
    for (const Made& before : made) {
        Made now = look_at(before.entry);
        // A link is as it was when it still names its target: what it
        // leads to is another entry, checked on its own, or nothing.
        bool same = now.is_link == before.is_link && now.link_target == before.link_target &&
                    (before.is_link || (now.readable == before.readable && now.bytes == before.bytes));
        if (same)
            continue;
        bool output = false;
        for (const Made& target : outputs_before)
            output = output || (before.has_identity && target.has_identity && target.identity == before.identity) ||
                     normal_name(target.entry->name) == normal_name(before.entry->name);
        for (const std::string& name : names.outputs)
            output = output || normal_name(name) == normal_name(before.entry->name);
        bool source = normal_name(before.entry->name) == normal_name(names.source);
        if (output && !was_read(before) && !source)
            continue;
        if (output && !source)
            verdict = Verdict::known_overwrite;
        else
            broken("the run changed the input file", before.entry->name);
    }

    // The listing and the object file apart.
    if (outcome.listing && outcome.object) {
        FileIdentity listing, object;
        if (outcome.listing_name.rfind("/dev/", 0) != 0 && identity_of_name(outcome.listing_name, listing) &&
            identity_of_name(outcome.object_name, object) && listing == object) {
            bool through_link = false;
            for (const Made& m : made)
                through_link = through_link || (m.is_link && (is_within(outcome.listing_name, m.entry->name) ||
                                                              is_within(outcome.object_name, m.entry->name)));
            if (!through_link)
                broken("the listing and the object file are one file", outcome.listing_name);
            if (verdict == Verdict::good)
                verdict = Verdict::known_merge;
        }
    }

    // No file but the input's and the outputs'.
    std::unordered_set<std::string> known;
    for (const Entry& entry : input.entries)
        known.insert(normal_name(entry.name));
    for (const std::string& name : names.outputs)
        known.insert(normal_name(name));
    std::vector<std::string> files;
    list_files("", files);
    std::vector<FileIdentity> output_identities;
    for (const std::string& name : names.outputs)
        if (FileIdentity identity; identity_of_name(name, identity))
            output_identities.push_back(identity);
    for (const std::string& name : files) {
        FileIdentity identity;
        if (known.count(name) != 0 || (identity_of_name(name, identity) &&
                                       std::find(output_identities.begin(), output_identities.end(), identity) !=
                                           output_identities.end()))
            continue;
        broken("the run left a file that is no output", name);
    }
    return verdict;
}

// ---------------------------------------------------------------- one input

// Names this process's files among those of every process of the
// campaign: process ids come round again.
std::string process_name;

void save_counts()
{
    const char* folder = std::getenv("MIRK_FUZZ_KNOWN");
    if (folder == nullptr)
        return;
    std::string text = "inputs " + std::to_string(counts.inputs) + "\nskipped " + std::to_string(counts.skipped) + "\n";
    for (int i = 1; i < 3; ++i)
        text += std::string(known_names[i]) + " " + std::to_string(counts.known[i]) + "\n";
    write_text(std::string(folder) + "/counts." + process_name, text);
}

void note_known(Verdict verdict, const char* data, size_t size)
{
    const char* abort_on = std::getenv("MIRK_FUZZ_ABORT_ON");
    if (abort_on != nullptr && std::strcmp(abort_on, known_names[static_cast<int>(verdict)]) == 0)
        broken("known fault", known_names[static_cast<int>(verdict)]);
    unsigned long& n = counts.known[static_cast<int>(verdict)];
    ++n;
    const char* folder = std::getenv("MIRK_FUZZ_KNOWN");
    if (folder != nullptr && n <= saved_known_inputs)
        write_text(std::string(folder) + "/" + known_names[static_cast<int>(verdict)] + "." + process_name + "." +
                       std::to_string(n),
                   std::string(data, size));
    if ((n & (n - 1)) == 0 || n % 1000 == 0)
        save_counts();
}

// Runs mirk on one input in the current folder, which it empties first;
// returns the exit status, or -1 for a skipped input. What the run left
// stays until the next input.
int run_input(const char* data, size_t size)
{
    Input input;
    ++counts.inputs;
    if (!parse_input(data, size, input)) {
        ++counts.skipped;
        return -1;
    }
    // The folder may still hold the files of an input that crashed.
    empty_folder();
    std::vector<Made> made = make_files(input);
    RunNames names = run_names(input.arguments);
    std::vector<Entry> output_entries;
    output_entries.reserve(names.outputs.size());
    for (const std::string& name : names.outputs)
        output_entries.push_back({Entry::file, name, {}, {}});
    std::vector<Made> outputs_before;
    for (const Entry& entry : output_entries)
        outputs_before.push_back(look_at(&entry, false));

    std::vector<std::string> strings = input.arguments;
    strings.insert(strings.begin(), "mirk");
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    run.exit_status = 0;
    run.tracking = run.running = true;
    if (setjmp(run.abort_jump) == 0)
        run.exit_status = mirk_main(static_cast<int>(strings.size()), argv.data());
    run.running = false;
    std::fflush(stdout);
    // The files written whole at the end (dependency and symbol files) are
    // outputs too, named as the run read its options.
    for (const SideOutput& side : side_outputs)
        if (side.name != nullptr)
            names.outputs.emplace_back(side.name);

    Outcome outcome{run.exit_status, listing_file != nullptr || write_listing != 0, object_file != nullptr || write_object != 0,
                    listing_name != nullptr ? listing_name : "", object_name != nullptr ? object_name : ""};
    Verdict verdict = check_run(input, made, names, outputs_before, outcome);
    release_run();
    run.tracking = false;
    if (verdict != Verdict::good)
        note_known(verdict, data, size);
    return outcome.status;
}

bool read_input_file(const char* name, std::string& bytes)
{
    if (!read_whole(name, bytes)) {
        std::fprintf(stderr, "mirk_fuzz: cannot read %s\n", name);
        return false;
    }
    if (bytes.size() > max_input_size)
        bytes.resize(max_input_size);
    return true;
}

// ---------------------------------------------------------------- the modes

int replay(int argc, char** argv)
{
    std::string out = argv[2];
    if (mkdir(out.c_str(), 0755) != 0) {
        std::fprintf(stderr, "mirk_fuzz: cannot make the new folder %s\n", out.c_str());
        return 2;
    }
    int console = dup(1);
    for (int i = 3; i < argc; ++i) {
        std::string bytes;
        if (!read_input_file(argv[i], bytes))
            return 2;
        std::string folder = out + "/" + std::to_string(i - 2);
        mkdir(folder.c_str(), 0755);
        int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (chdir(folder.c_str()) != 0)
            return 2;
        std::fflush(stdout);
        int capture = open(("../" + std::to_string(i - 2) + ".console").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(capture, 1);
        close(capture);
        int status = run_input(bytes.data(), bytes.size());
        std::fflush(stdout);
        dup2(console, 1);
        write_text("../" + std::to_string(i - 2) + ".status", std::to_string(status) + "\n");
        if (fchdir(here) != 0)
            return 2;
        close(here);
    }
    return 0;
}

int unpack(int argc, char** argv)
{
    std::string bytes;
    Input input;
    if (argc != 4 || !read_input_file(argv[3], bytes))
        return 2;
    if (!parse_input(bytes.data(), bytes.size(), input))
        return 3;
    mkdir(argv[2], 0755);
    if (chdir(argv[2]) != 0)
        return 2;
    make_files(input);
    for (const std::string& argument : input.arguments)
        std::printf("%s\n", argument.c_str());
    return 0;
}

long resident_kib()
{
    long pages = 0, resident = 0;
    if (FILE* f = __real_fopen("/proc/self/statm", "r"); f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        __real_fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int open_descriptors()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd"); dir != nullptr) {
        while (dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
        --n;  // the one opendir holds
    }
    return n;
}

int repeat(int argc, char** argv)
{
    long rounds = std::atol(argv[2]);
    std::vector<std::string> inputs;
    for (int i = 3; i < argc; ++i) {
        inputs.emplace_back();
        if (!read_input_file(argv[i], inputs.back()))
            return 2;
    }
    int console = dup(1);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    unsigned long runs = 0;
    long step = std::max(1L, rounds * static_cast<long>(inputs.size()) / 20);
    for (long r = 0; r < rounds; ++r) {
        for (const std::string& bytes : inputs) {
            std::fflush(stdout);
            dup2(null, 1);
            run_input(bytes.data(), bytes.size());
            std::fflush(stdout);
            dup2(console, 1);
            if (++runs % static_cast<unsigned long>(step) == 0 || runs == 1)
                std::printf("runs %10lu  resident %8ld KiB  descriptors %d\n", runs, resident_kib(), open_descriptors());
        }
    }
    std::printf("runs %10lu  resident %8ld KiB  descriptors %d\n", runs, resident_kib(), open_descriptors());
    std::printf("skipped %lu  overwrite %lu  merge %lu\n", counts.skipped, counts.known[1], counts.known[2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    struct rlimit limit = {output_limit, output_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    run.heap.reserve(1 << 12);
    process_name = std::to_string(getpid()) + "-" + std::to_string(time(nullptr));

    if (argc >= 3 && std::strcmp(argv[1], "--replay") == 0)
        return replay(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--unpack") == 0)
        return unpack(argc, argv);
    if (const char* folder = std::getenv("MIRK_FUZZ_FOLDER"); folder != nullptr && chdir(folder) != 0) {
        std::fprintf(stderr, "mirk_fuzz: no folder %s\n", folder);
        return 2;
    }
    claim_folder();
    if (argc >= 4 && std::strcmp(argv[1], "--repeat") == 0)
        return repeat(argc, argv);
    if (argc == 2) {
        std::string bytes;
        if (!read_input_file(argv[1], bytes))
            return 2;
        int status = run_input(bytes.data(), bytes.size());
        save_counts();
        return status < 0 ? 0 : status;
    }

#ifdef __AFL_FUZZ_TESTCASE_LEN
    __AFL_INIT();
    process_name = std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
    const unsigned char* buffer = __AFL_FUZZ_TESTCASE_BUF;
    const char* loop = std::getenv("MIRK_FUZZ_LOOP");
    unsigned inputs_per_process = loop != nullptr ? static_cast<unsigned>(std::atol(loop)) : 100000;
    while (__AFL_LOOP(std::max(inputs_per_process, 1u))) {
        size_t size = static_cast<size_t>(__AFL_FUZZ_TESTCASE_LEN);
        run_input(reinterpret_cast<const char*>(buffer), std::min(size, max_input_size));
    }
#else
    std::string bytes;
    char chunk[65536];
    for (ssize_t n; (n = read(0, chunk, sizeof chunk)) > 0 && bytes.size() < max_input_size;)
        bytes.append(chunk, static_cast<size_t>(n));
    run_input(bytes.data(), std::min(bytes.size(), max_input_size));
#endif
    save_counts();
    return 0;
}
