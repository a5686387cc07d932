// Error and warning reports: the message texts, which codes are warnings,
// the report line on the console and in the listing, and the checks after
// writes to the output files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/driver.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(ErrorMessages, EveryCodeHasItsTextAndKind)
{
    struct Case {
        int code;
        bool warning;
        const char* message;
    };
    // Typed as the messages are printed, misspellings included.
    const Case cases[] = {
        {1, false, "Prebyte error"},
        {2, false, "Division by zero"},
        {3, false, "Operator error"},
        {4, false, "Unevaluetable operand"},
        {5, false, "Bad internal RAM addressing"},
        {6, false, "Bad external MEMORY addressing"},
        {7, false, "Undefined instruction"},
        {8, false, "Bad separater"},
        {9, false, "Branch too far"},
        {10, false, "Label format error"},
        {11, false, "Label not found"},
        {13, false, "Duplicate label"},
        {14, false, "\"LOCAL\" not closed"},
        {15, false, "No label before EQU"},
        {16, false, "LOCAL nesting too deep"},
        {17, false, "ENDL used without LOCAL"},
        {18, false, "EOF comes before END"},
        {19, false, "' unmatch"},
        {20, false, "No label before LOCAL"},
        {21, false, "Missing operand"},
        {22, false, "Missing operator"},
        {23, false, "Numeric format error"},
        {24, false, "Missing numeric"},
        {25, false, "Too complex operand"},
        {26, false, "Location counter wandered"},
        {27, false, "EQU undefinable(suspicious label is \"%s\")"},
        {28, true, "Warning: Location counter already set"},
        {29, true, "Warning: Used PRE while auto-prebyte is active"},
        {30, false, "Too many arguments"},
        {31, false, "Bad argument number"},
        {32, true, "Warning: No effective code"},
        {33, true, "Warning: LOCAL and ENDL not match in included file"},
        {34, true, "Warning: INCLUDE argument isn't defined yet\n"},
        {35, false, "PRE_PUSH nesting too deep"},
        {36, false, "PRE_POP used without PRE_PUSH"},
        {37, false, "PRE_PUSH not closed"},
        {38, true, "Warning: PRE_PUSH and PRE_POP not match"},
        {39, false, "Macro name error"},
        {40, false, "Dupulicate macro"},
        {41, false, "Too many lines in macro"},
        {42, false, "ENDM without MACRO"},
        {43, false, "Missing macro parameter"},
        {44, false, "Cannot use macro in macro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto code = static_cast<ErrorCode>(c.code);
        EXPECT_STREQ(error_message(code), c.message);
        EXPECT_EQ(is_warning(code), c.warning);
    }
    EXPECT_FALSE(is_warning(ErrorCode::unused_12));
    EXPECT_FALSE(is_warning(static_cast<ErrorCode>(45)));
    EXPECT_STREQ(error_message(static_cast<ErrorCode>(45)), "");
    EXPECT_STREQ(error_message(static_cast<ErrorCode>(0xFFFF)), "");
}

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_all_state();
        static char name[] = "prog.asm";
        file.name = name;
        file.line_count = 12;
        cur_file = &file;
    }
    void TearDown() override
    {
        if (listing_file != nullptr)
            std::fclose(listing_file);
        listing_file = nullptr;
        cur_file = nullptr;
    }
    // The console text and the listing text of one report.
    static void report(ErrorCode code, std::string& console, std::string& listing)
    {
        line_err = code;
        ::testing::internal::CaptureStdout();
        report_line_error();
        console = ::testing::internal::GetCapturedStdout();
        listing.clear();
        if (listing_file != nullptr) {
            std::fflush(listing_file);
            std::rewind(listing_file);
            for (int c; (c = std::fgetc(listing_file)) != EOF;)
                listing.push_back(static_cast<char>(c));
            std::fclose(listing_file);
            listing_file = temp_file();
        }
    }
    SourceFile file = {};
};

const std::string wipe = "                 \r";  // 17 blanks and a carriage return

TEST_F(Report, ErrorLineGoesToConsoleAndListing)
{
    opt_L = 1;
    listing_file = temp_file();
    std::string console, listing;
    report(ErrorCode::bad_separator, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tBad separater\n");
    EXPECT_EQ(listing, "prog.asm\t12\tBad separater\n");
    EXPECT_EQ(fatal_seen, 1);
}

TEST_F(Report, NothingForCodeZero)
{
    opt_L = 1;
    listing_file = temp_file();
    std::string console, listing;
    report(ErrorCode::none, console, listing);
    EXPECT_EQ(console, "");
    EXPECT_EQ(listing, "");
    EXPECT_EQ(fatal_seen, 0);
}

TEST_F(Report, WarningsOnlyWithTheOptionAndNeverFatal)
{
    std::string console, listing;
    report(ErrorCode::org_already_set, console, listing);
    EXPECT_EQ(console, "");
    EXPECT_EQ(fatal_seen, 0);

    opt_W = 1;
    opt_L = 1;
    listing_file = temp_file();
    report(ErrorCode::org_already_set, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tWarning: Location counter already set\n");
    EXPECT_EQ(listing, "prog.asm\t12\tWarning: Location counter already set\n");
    EXPECT_EQ(fatal_seen, 0);

    // Its own line feed leaves an empty line after the report.
    report(ErrorCode::include_arg_undefined, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tWarning: INCLUDE argument isn't defined yet\n\n");
    EXPECT_EQ(listing, "prog.asm\t12\tWarning: INCLUDE argument isn't defined yet\n\n");
    EXPECT_EQ(fatal_seen, 0);
}

TEST_F(Report, ErrorsWithoutTheListingOption)
{
    std::string console, listing;
    file.line_count = 100000;  // counts beyond 16 bits are shown whole
    report(ErrorCode::eof_before_end, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t100000\tEOF comes before END\n");
    EXPECT_EQ(fatal_seen, 1);
}

TEST_F(Report, EquUndefinableNamesTheSuspiciousLabel)
{
    // A label record carries its name after the fixed fields.
    auto* label = static_cast<LabelRecord*>(std::calloc(1, sizeof(LabelRecord) + 8));
    std::strcpy(label->name, "Y");
    label->name_length = 1;
    suspicious_equ = label;
    std::string console, listing;
    report(ErrorCode::equ_undefinable, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tEQU undefinable(suspicious label is \"Y\")\n");
    EXPECT_EQ(fatal_seen, 1);
    suspicious_equ = nullptr;
    std::free(label);
}

TEST_F(Report, PercentSignsInFileNamesArePrintedAsTheyAre)
{
    static char name[] = "100%s.asm";
    file.name = name;
    std::string console, listing;
    report(ErrorCode::label_format, console, listing);
    EXPECT_EQ(console, wipe + "100%s.asm\t12\tLabel format error\n");
}

// A stream whose error flag is set: a write to a file opened for reading.
FILE* failed_stream(const char* name)
{
    std::ofstream(name) << "x";
    FILE* file = std::fopen(name, "r");
    std::fputc('y', file);
    std::fflush(file);
    return file;
}

std::string read_text(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(Report, FailedWritesEndTheRun)
{
    fs::path folder = make_death_test_folder("mirk-report-");
    std::string console = (folder / "console.txt").string();
    std::string stream = (folder / "stream.txt").string();
    struct Case {
        bool listing;
        const char* text;
    };
    const Case cases[] = {
        {true, "\n % Listing File I/O Error\n Assemble aborted.\n"},
        {false, "\n % Object File I/O Error\n Assemble aborted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing ? "listing" : "object");
        EXPECT_EXIT(
            {
                std::freopen(console.c_str(), "wb", stdout);
                FILE* bad = failed_stream(stream.c_str());
                (c.listing ? listing_file : object_file) = bad;
                c.listing ? check_listing_io() : check_object_io();
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(read_text(console.c_str()), c.text);
    }
    // A stream without the error flag passes.
    listing_file = temp_file();
    object_file = temp_file();
    check_listing_io();
    check_object_io();
    std::fclose(object_file);
    object_file = nullptr;
    remove_death_test_folder(folder);
}

}  // namespace
