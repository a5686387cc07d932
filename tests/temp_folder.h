// A fresh folder of a test's own under the system's folder for temporary
// files, on every system the tests run on; and the skip of the tests that
// use such a folder in a death test.
#pragma once

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

inline std::filesystem::path make_temp_folder(const std::string& prefix)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(folder))
            return folder;
    }
}

// A death test on Windows runs the whole test again in a new process,
// which makes a folder of its own and so writes its console text where the
// test does not look. The e2e cases cover what these tests check there.
#ifdef _WIN32
#define SKIP_DEATH_TEST_ON_WINDOWS() \
    GTEST_SKIP() << "a death test on Windows runs in a new process, with a temporary folder of its own"
#else
#define SKIP_DEATH_TEST_ON_WINDOWS() static_cast<void>(0)
#endif

// A new file for reading and writing that is removed when it is closed,
// like std::tmpfile. On Windows the C library's own makes its files in the
// top folder of the drive under names that other processes take as well,
// so one is made under the folder for temporary files instead.
inline FILE* temp_file()
{
#ifdef _WIN32
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int tries = 0; tries < 100; ++tries) {
        std::filesystem::path name = std::filesystem::temp_directory_path() / ("mirk-" + std::to_string(random()));
        // D: removed when it is closed.
        if (FILE* file = std::fopen(name.string().c_str(), "w+bD"); file != nullptr)
            return file;
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}
