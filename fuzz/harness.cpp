#include "harness.h"

#include <sys/stat.h>

#include "state.h"

extern "C" {
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
FILE* __real_fdopen(int fd, const char* mode);
}

RunResources run;

namespace {

void note_read(int fd)
{
    struct stat info;
    if (fstat(fd, &info) == 0)
        run.read.push_back({static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)});
}

// A stream the run opened: kept to be closed, and noted when it reads.
FILE* noted(FILE* file, int fd, const char* mode)
{
    if (file != nullptr && run.tracking) {
        run.streams.insert(file);
        if (mode[0] == 'r')
            note_read(fd);
    }
    return file;
}

}  // namespace

void release_run()
{
    for (FILE* file : run.streams)
        __real_fclose(file);
    run.streams.clear();
    reset_all_state();
    for (void* pointer : run.heap)
        __real_free(pointer);
    run.heap.clear();
    run.read.clear();
}

std::vector<std::string> split_arguments(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
        if (i == text.size())
            return out;
        std::string word;
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
                end = text.size();
            word = text.substr(i + 1, end - i - 1);
            i = end < text.size() ? end + 1 : end;
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                word += text[i++];
        }
        out.push_back(word);
    }
}

extern "C" {

[[noreturn]] void __wrap_exit(int status)
{
    if (run.running) {
        run.exit_status = status;
        longjmp(run.abort_jump, 1);
    }
    __real_exit(status);
}

void* __wrap_malloc(size_t size)
{
    void* pointer = __real_malloc(size);
    if (pointer != nullptr && run.tracking)
        run.heap.insert(pointer);
    return pointer;
}

void* __wrap_calloc(size_t count, size_t size)
{
    void* pointer = __real_calloc(count, size);
    if (pointer != nullptr && run.tracking)
        run.heap.insert(pointer);
    return pointer;
}

void* __wrap_realloc(void* pointer, size_t size)
{
    void* grown = __real_realloc(pointer, size);
    if (grown != nullptr && run.tracking) {
        run.heap.erase(pointer);
        run.heap.insert(grown);
    }
    return grown;
}

void __wrap_free(void* pointer)
{
    run.heap.erase(pointer);
    __real_free(pointer);
}

FILE* __wrap_fopen(const char* name, const char* mode)
{
    FILE* file = __real_fopen(name, mode);
    return noted(file, file != nullptr ? fileno(file) : -1, mode);
}

FILE* __wrap_fdopen(int fd, const char* mode) { return noted(__real_fdopen(fd, mode), fd, mode); }

int __wrap_fclose(FILE* file)
{
    run.streams.erase(file);
    return __real_fclose(file);
}

}  // extern "C"
