// A fresh folder of a test's own under the system's folder for temporary
// files, on every system the tests run on, also for death tests; and a
// temporary file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// The folder of a test that runs death tests in it. On Windows a death
// test runs the whole test again in a new process (GoogleTest starts the
// program again for it): that process takes over the folder that the test
// made, named in an environment variable, so that what it writes lands
// where the test looks. Elsewhere the child is a fork, which shares it.
inline bool in_death_test_child() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

inline std::filesystem::path make_death_test_folder(const std::string& prefix)
{
#ifdef _WIN32
    constexpr const char* variable = "MIRK_DEATH_TEST_FOLDER";
    if (const char* inherited = std::getenv(variable); inherited != nullptr && in_death_test_child())
        return inherited;
    std::filesystem::path folder = make_temp_folder(prefix);
    _putenv_s(variable, folder.string().c_str());
    return folder;
#else
    return make_temp_folder(prefix);
#endif
}

// Removes what make_death_test_folder made: a death test's child on
// Windows empties the folder, which belongs to the test that started it.
inline void remove_death_test_folder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    if (!in_death_test_child()) {
        std::filesystem::remove_all(folder, ignored);
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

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
