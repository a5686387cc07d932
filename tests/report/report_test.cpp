// Error and warning reports: the report line on the console and in the
// listing, and the checks after writes to the output files. The text of
// each message is checked where a line raises it, by the end-to-end cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "report/report.h"
#include "source/source.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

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
    write_listing = 1;
    listing_file = temp_file();
    std::string console, listing;
    report(ErrorCode::bad_separator, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tBad separater\n");
    EXPECT_EQ(listing, "prog.asm\t12\tBad separater\n");
    EXPECT_EQ(fatal_seen, 1);
}

TEST_F(Report, NothingForCodeZero)
{
    write_listing = 1;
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

    show_warnings = 1;
    write_listing = 1;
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

TEST_F(Report, GnuFormGoesToStandardErrorAsOneLineWithItsKind)
{
    messages_gnu = 1;
    show_warnings = 1;
    write_listing = 1;
    listing_file = std::tmpfile();
    auto* label = static_cast<LabelRecord*>(std::calloc(1, sizeof(LabelRecord) + 8));
    std::strcpy(label->name, "Y");
    label->name_length = 1;
    suspicious_equ = label;
    struct Case {
        ErrorCode code;
        const char* errors;   // standard error
        const char* listing;  // the listing keeps the plain report line
    };
    const Case cases[] = {
        {ErrorCode::bad_separator, "prog.asm:12:1: error: Bad separater\n", "prog.asm\t12\tBad separater\n"},
        {ErrorCode::org_already_set, "prog.asm:12:1: warning: Location counter already set\n",
         "prog.asm\t12\tWarning: Location counter already set\n"},
        // The text's own line feed does not end the line early.
        {ErrorCode::include_arg_undefined, "prog.asm:12:1: warning: INCLUDE argument isn't defined yet\n",
         "prog.asm\t12\tWarning: INCLUDE argument isn't defined yet\n\n"},
        {ErrorCode::equ_undefinable, "prog.asm:12:1: error: EQU undefinable(suspicious label is \"Y\")\n",
         "prog.asm\t12\tEQU undefinable(suspicious label is \"Y\")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        std::string console, listing;
        ::testing::internal::CaptureStderr();
        report(c.code, console, listing);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.errors);
        EXPECT_EQ(console, "");
        EXPECT_EQ(listing, c.listing);
    }
    // Without -W a warning is not reported in this form either.
    show_warnings = 0;
    std::string console, listing;
    ::testing::internal::CaptureStderr();
    report(ErrorCode::org_already_set, console, listing);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    suspicious_equ = nullptr;
    std::free(label);
}

TEST_F(Report, DuplicateOfADefineNamesItsArgument)
{
    // A label record carries its name after the fixed fields.
    auto* label = static_cast<LabelRecord*>(std::calloc(1, sizeof(LabelRecord) + 8));
    std::strcpy(label->name, "X");
    label->name_length = 1;
    define_arguments = {"-DW", "-Dx=5"};
    define_labels = {nullptr, label};
    std::string console, listing;
    found_label = label;
    report(ErrorCode::duplicate_label, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tDuplicate label (also -Dx=5)\n");
    // A duplicate of a source label reads as before.
    LabelRecord other = {};
    found_label = &other;
    report(ErrorCode::duplicate_label, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tDuplicate label\n");
    // A -D argument's own line is named by the argument, at line 0.
    define_being_read = "-D1+";
    report(ErrorCode::label_format, console, listing);
    EXPECT_EQ(console, wipe + "-D1+\t0\tLabel format error\n");
    define_being_read = nullptr;
    found_label = nullptr;
    std::free(label);
}

// The extra warnings of -X: noted in the code pass only, the first of a
// line kept, and a value counts as cut when it fits its place neither as
// an unsigned number nor as a two's complement one (negative results come
// from the evaluator 100000h higher).
TEST_F(Report, ValueCutToItsPlace)
{
    warn_extra = 1;
    pass = Pass::code;
    struct Case {
        int32_t value;
        int bits;
        bool cut;
    };
    const Case cases[] = {
        {255, 8, false},
        {256, 8, true},
        {0xFFF80, 8, false},
        {0xFFF7F, 8, true},
        {0xFFFF, 16, false},
        {0x10000, 16, true},
        {0xF8000, 16, false},
        {0xFFFFF, 20, false},
        {0x100000, 20, true},
        {0xFFFFFF, 24, false},
        {0x1000000, 24, true},
        {-0x200000, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.bits) + " bits");
        extra_warning = ErrorCode::none;
        check_value_fits(c.value, c.bits);
        EXPECT_EQ(value_is_cut(c.value, c.bits), c.cut);
        EXPECT_EQ(extra_warning, c.cut ? ErrorCode::value_cut : ErrorCode::none);
    }
}

TEST_F(Report, ExtraWarningsOnlyWithXInTheCodePassFirstKept)
{
    pass = Pass::code;
    note_extra_warning(ErrorCode::register_label);
    EXPECT_EQ(extra_warning, ErrorCode::none);  // no -X

    warn_extra = 1;
    pass = Pass::labels;
    note_extra_warning(ErrorCode::register_label);
    EXPECT_EQ(extra_warning, ErrorCode::none);  // not the code pass

    pass = Pass::code;
    note_extra_warning(ErrorCode::register_label);
    note_extra_warning(ErrorCode::value_cut);
    EXPECT_EQ(extra_warning, ErrorCode::register_label);
    EXPECT_EQ(extra_warning_line, 12);

    // Shown without -W, and the line's own error still counts as before.
    ::testing::internal::CaptureStdout();
    report_extra_warning();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), wipe + "prog.asm\t12\tWarning: Label is a register name\n");
    EXPECT_EQ(extra_warning, ErrorCode::none);
    EXPECT_EQ(fatal_seen, 0);
}

// The culprit of a report: its text follows the message in the GNU form
// only, at the column of the word where the line holds it as a whole word
// outside quotes and after the operation field, else at the column of the
// field the report is about; it is kept for its own code alone.
TEST_F(Report, CulpritNamedWithItsColumnInTheGnuFormOnly)
{
    init_char_tables();
    struct Case {
        const char* text;  // the line
        const char* word;
        const char* errors;
    };
    const Case cases[] = {
        // The quoted NAME is text, the lowercase name is the reference.
        {" DB 'NAME',name+1", "NAME", "prog.asm:12:12: error: Label not found (NAME)\n"},
        // The label field and a longer name are passed over.
        {"NAME: MV A,NAME2+NAME", "NAME", "prog.asm:12:18: error: Label not found (NAME)\n"},
        // Qualified names are words too.
        {"\tJP !MAIN!LOOP", "!MAIN!LOOP", "prog.asm:12:5: error: Label not found (!MAIN!LOOP)\n"},
        // Nowhere outside a comment: the operand field.
        {" MV A,X ; NAME", "NAME", "prog.asm:12:5: error: Label not found (NAME)\n"},
    };
    messages_gnu = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::snprintf(line, sizeof line, "%s%c", c.text, end_marker);
        culprit.code = ErrorCode::none;
        blame_word(ErrorCode::label_not_found, c.word, std::strlen(c.word));
        std::string console, listing;
        ::testing::internal::CaptureStderr();
        report(ErrorCode::label_not_found, console, listing);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.errors);
    }
    // Another code of the line does not take it.
    std::string console, listing;
    ::testing::internal::CaptureStderr();
    report(ErrorCode::bad_separator, console, listing);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "prog.asm:12:5: error: Bad separater\n");
    // The plain form stays the message alone.
    messages_gnu = 0;
    report(ErrorCode::label_not_found, console, listing);
    EXPECT_EQ(console, wipe + "prog.asm\t12\tLabel not found\n");
}

// A warning's culprit never takes the place of the error's on the same line.
TEST_F(Report, ValueCutKeepsTheCulpritOfTheLinesError)
{
    std::snprintf(line, sizeof line, " DB 300,FOO%c", end_marker);
    messages_gnu = 1;
    blame_word(ErrorCode::label_not_found, "FOO", 3);
    blame_value(300, 8);
    EXPECT_EQ(culprit.code, ErrorCode::label_not_found);
    culprit.code = ErrorCode::none;
    // A negative value is shown as the source wrote it, from its 20-bit form.
    struct Case {
        int32_t value;
        int bits;
        const char* text;
    };
    const Case cases[] = {{0x12C, 8, "12CH into 8 bits"}, {0xFFF38, 8, "-200 into 8 bits"}, {0xA1234, 20, "0A1234H into 20 bits"}};
    for (const Case& c : cases) {
        blame_value(c.value, c.bits);
        EXPECT_STREQ(culprit.text, c.text);
    }
}
