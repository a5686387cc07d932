// What the two fuzzing targets share: the run of mirk inside the harness's
// process, with the library's calls of exit, malloc, calloc, realloc,
// free, fopen, fdopen and fclose wrapped by the linker (see
// CMakeLists.txt), so that an exit returns to the harness and what a run
// leaves allocated or open is released after it; and the reading of a
// command line from an input.
#pragma once

#include <setjmp.h>

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"

extern "C" {
[[noreturn]] void __real_exit(int status);
void* __real_malloc(size_t size);
void __real_free(void* pointer);
FILE* __real_fopen(const char* name, const char* mode);
int __real_fclose(FILE* file);
}

// What a run holds. Only what is taken while tracking is on is noted, so
// that the harness's own memory stays; an exit while running jumps back
// to abort_jump with its status.
struct RunResources {
    bool running = false;
    bool tracking = false;
    jmp_buf abort_jump;
    int exit_status = 0;
    std::unordered_set<void*> heap;
    std::unordered_set<FILE*> streams;
    std::vector<FileIdentity> read;  // every file the run opened for reading
};
extern RunResources run;

// Closes what the run left open and frees what it left allocated. The
// state's own reset frees what the state points to first, so that
// nothing is freed twice.
void release_run();

// The words of a command line: split at blanks, TABs and carriage
// returns, a word in double quotes taken whole.
std::vector<std::string> split_arguments(const std::string& text);
