// Single source lines run as the line loop runs them, in a code pass with
// a listing that the tests read back: the fixture of the tests of
// directives.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "directives/directives.h"
#include "driver/driver.h"
#include "output/output.h"
#include "source/source.h"
#include "symbols/symbols.h"
#include "temp_folder.h"

// The blanks that a listing line shows for n bytes that it does not hold.
inline std::string fills(int n) { return std::string(static_cast<size_t>(3 * n), ' '); }

class LineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        init_char_tables();
        register_keywords();
        create_root_label();
    }
    void TearDown() override
    {
        if (listing_file != nullptr)
            std::fclose(listing_file);
        listing_file = nullptr;
    }
    // Runs one source line as the line loop does and returns its code.
    static ErrorCode run_line(const std::string& text)
    {
        std::snprintf(line, sizeof line, "%s%c", text.c_str(), end_marker);
        list_source_line(line, text.size());
        col = 1;
        label_on_line = 0;
        line_err = ErrorCode::none;
        process_line();
        list_flush_line();
        list_show_as_comment(false);
        return line_err;
    }
    // A fresh listing for a code pass.
    static void start_listing()
    {
        if (listing_file != nullptr)
            std::fclose(listing_file);
        listing_file = temp_file();
        ASSERT_NE(listing_file, nullptr);
        pass = Pass::code;
        write_listing = 1;
    }
    static std::string listed()
    {
        std::fflush(listing_file);
        std::rewind(listing_file);
        std::string text;
        for (int c; (c = std::fgetc(listing_file)) != EOF;)
            text.push_back(static_cast<char>(c));
        return text;
    }
};
